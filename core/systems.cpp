// The systems that ship, as data: each letter's text and the context rules,
// from each standard's own table.
#include <iterator>

#include "core/system.h"

namespace vedomix {
namespace {

// clang-format off
constexpr SystemData kSystems[] = {
    {"ala-lc",
     "ALA-LC romanization, Library of Congress, 1997 edition, with ligature ties and diacritics (the iuliia collection writes ё as Cyrillic ё where the standard has ë)",
     "а a б b в v г g д d е e ё ë ж zh з z и i й ĭ к k л l м m н n о o п p "
     "р r с s т t у u ф f х kh ц t͡s ч ch ш sh щ shch ъ ʺ ы y ь ʹ э ė "
     "ю i͡u я i͡a",
     "",
     "",
     "", "", false, "", true},
    {"ala-lc-alt",
     "ALA-LC romanization, Library of Congress, plain ASCII variant without diacritics",
     "а a б b в v г g д d е e ё e ж zh з z и i й i к k л l м m н n о o п p "
     "р r с s т t у u ф f х kh ц ts ч ch ш sh щ shch ъ \" ы y ь ' э e ю iu "
     "я ia",
     "",
     "",
     "", "", false},
    {"bgn-pcgn",
     "BGN/PCGN 1947 system for Russian, with ye/yë after vowels and the middle dot separator (the iuliia collection writes ё as Cyrillic ё where the standard has ë)",
     "а a б b в v г g д d е e ё ë ж zh з z и i й y к k л l м m н n о o п p "
     "р r с s т t у u ф f х kh ц ts ч ch ш sh щ shch ъ ” ы y ь ’ э e ю yu "
     "я ya",
     "^е ye ае ye ее ye ёе ye ие ye йе ye ое ye уе ye ъе ye ые ye ье ye "
     "эе ye юе ye яе ye ^ё yë аё yë её yë ёё yë иё yë йё yë оё yë уё yë "
     "ъё yë ыё yë ьё yë эё yë юё yë яё yë аы ·y еы ·y ёы ·y иы ·y оы ·y "
     "уы ·y ыы ·y эы ·y юы ·y яы ·y бэ ·e вэ ·e гэ ·e дэ ·e жэ ·e зэ ·e "
     "кэ ·e лэ ·e мэ ·e нэ ·e пэ ·e рэ ·e сэ ·e тэ ·e фэ ·e хэ ·e цэ ·e "
     "чэ ·e шэ ·e щэ ·e",
     "йа y· йу y· йы y· йэ y· ыа y· ыу y· ыы y· ыэ y· тс t· шч sh·",
     "", "", false},
    {"bgn-pcgn-alt",
     "BGN/PCGN 1947 system for Russian, simplified: no middle dot separator (the iuliia collection writes ё as Cyrillic ё where the standard has ë)",
     "а a б b в v г g д d е e ё ë ж zh з z и i й y к k л l м m н n о o п p "
     "р r с s т t у u ф f х kh ц ts ч ch ш sh щ shch ъ ” ы y ь ’ э e ю yu "
     "я ya",
     "^е ye ае ye ее ye ёе ye ие ye йе ye ое ye уе ye ъе ye ые ye ье ye "
     "эе ye юе ye яе ye ^ё yë аё yë её yë ёё yë иё yë йё yë оё yë уё yë "
     "ъё yë ыё yë ьё yë эё yë юё yë яё yë",
     "",
     "", "", false},
    {"bs-2979",
     "British Standard 2979:1958, with diacritics; endings ий, ый as y (the iuliia collection writes ё as Cyrillic ё where the standard has ë)",
     "а a б b в v г g д d е e ё ë ж zh з z и i й ĭ к k л l м m н n о o п p "
     "р r с s т t у u ф f х kh ц ts ч ch ш sh щ shch ъ ʺ ы ȳ ь ʹ э é ю yu "
     "я ya",
     "",
     "",
     "ий y ый y", "", false, "", true},
    {"bs-2979-alt",
     "British Standard 2979:1958, ASCII variant; endings ий, ый as y",
     "а a б b в v г g д d е e ё e ж zh з z и i й i к k л l м m н n о o п p "
     "р r с s т t у u ф f х kh ц ts ч ch ш sh щ shch ъ \" ы y ь ' э e ю yu "
     "я ya",
     "",
     "",
     "ий y ый y", "", false},
    {"gost-16876",
     "GOST 16876-71 table 1 (one Latin letter with diacritics per letter) (the iuliia collection writes ё as Cyrillic ё where the standard has ë)",
     "а a б b в v г g д d е e ё ë ж ž з z и i й j к k л l м m н n о o п p "
     "р r с s т t у u ф f х h ц c ч č ш š щ ŝ ъ ʺ ы y ь ʹ э è ю û я â",
     "",
     "",
     "", "", false},
    {"gost-16876-alt",
     "GOST 16876-71 table 2 (letter combinations, ASCII)",
     "а a б b в v г g д d е e ё jo ж zh з z и i й jj к k л l м m н n о o "
     "п p р r с s т t у u ф f х kh ц c ч ch ш sh щ shh ъ \" ы y ь ' э eh "
     "ю ju я ja",
     "",
     "",
     "", "", false},
    {"gost-52290",
     "GOST R 52290-2004, road signs: ye after vowels and signs, yo/e for ё",
     "а a б b в v г g д d е e ё yo ж zh з z и i й y к k л l м m н n о o "
     "п p р r с s т t у u ф f х kh ц ts ч ch ш sh щ shch ъ ' ы y ь ' э e "
     "ю yu я ya",
     "ае ye ее ye ёе ye ие ye ое ye уе ye ъе ye ые ye ье ye эе ye юе ye "
     "яе ye бё ye вё ye гё ye дё ye зё ye кё ye лё ye мё ye нё ye пё ye "
     "рё ye сё ye тё ye фё ye хё ye цё ye жё e чё e шё e щё e",
     "ъе _ ье _ ъё _ ьё _",
     "", "", false},
    {"gost-52535",
     "GOST R 52535.1-2006, machine-readable travel documents (before 2010)",
     "а a б b в v г g д d е e ё e ж zh з z и i й i к k л l м m н n о o п p "
     "р r с s т t у u ф f х kh ц tc ч ch ш sh щ shch ъ _ ы y ь _ э e ю iu "
     "я ia",
     "",
     "",
     "", "", false},
    {"gost-7034",
     "GOST R 7.0.34-2014, simplified transliteration for bibliographic records",
     "а a б b в v г g д d е e ё yo ж zh з z и i й j к k л l м m н n о o "
     "п p р r с s т t у u ф f х x ц c ч ch ш sh щ shh ъ '' ы y ь ' э e "
     "ю yu я ya",
     "",
     "",
     "", "", false},
    {"gost-779",
     "GOST 7.79-2000 system A (ISO 9:1995), one letter per letter, reverses exactly (the iuliia collection writes ё as Cyrillic ё where the standard has ë)",
     "а a б b в v г g д d е e ё ë ж ž з z и i й j к k л l м m н n о o п p "
     "р r с s т t у u ф f х h ц c ч č ш š щ ŝ ъ ʺ ы y ь ʹ э è ю û я â",
     "",
     "",
     "", "", true},
    {"gost-779-alt",
     "GOST 7.79-2000 system B, ASCII; ц is c before е, и, ы, й; reverses exactly",
     "а a б b в v г g д d е e ё yo ж zh з z и i й j к k л l м m н n о o "
     "п p р r с s т t у u ф f х x ц cz ч ch ш sh щ shh ъ `` ы y` ь ` э e` "
     "ю yu я ya",
     "",
     "це c ци c цй c цы c",
     "", "", true},
    {"icao-doc-9303",
     "ICAO Doc 9303, machine-readable travel documents; Russian passports",
     "а a б b в v г g д d е e ё e ж zh з z и i й i к k л l м m н n о o п p "
     "р r с s т t у u ф f х kh ц ts ч ch ш sh щ shch ъ ie ы y ь _ э e ю iu "
     "я ia",
     "",
     "",
     "", "", false},
    {"iso-9-1954",
     "ISO/R 9:1954, international recommendation for Cyrillic",
     "а a б b в v г g д d е e ё ë ж ž з z и i й j к k л l м m н n о o п p "
     "р r с s т t у u ф f х h ц c ч č ш š щ šč ъ \" ы y ь ʹ э ė ю ju я ja",
     "",
     "",
     "", "", false, "", true},
    {"iso-9-1968",
     "ISO/R 9:1968, international recommendation for Cyrillic, with diacritics",
     "а a б b в v г g д d е e ё ë ж ž з z и i й j к k л l м m н n о o п p "
     "р r с s т t у u ф f х h ц c ч č ш š щ šč ъ ʺ ы y ь ʹ э ė ю ju я ja",
     "",
     "",
     "", "", false, "", true},
    {"iso-9-1968-alt",
     "ISO/R 9:1968, variant with letter combinations",
     "а a б b в v г g д d е e ё ë ж zh з z и y й ĭ к k л l м m н n о o п p "
     "р r с s т t у u ф f х kh ц ts ч ch ш sh щ shch ъ ʺ ы y ь ʹ э ė ю yu "
     "я ya",
     "",
     "",
     "", "", false},
    {"mosmetro",
     "Moscow Metro map transliteration (2016)",
     "а a б b в v г g д d е e ё e ж zh з z и i й y к k л l м m н n о o п p "
     "р r с s т t у u ф f х kh ц ts ч ch ш sh щ sch ъ _ ы y ь _ э e ю yu "
     "я ya",
     "тц s ьё o ъё o",
     "ьа y ье y ьё y ьи y ьо y ьу y ьэ y ъа y ъе y ъё y ъи y ъо y ъу y "
     "ъэ y",
     "ий y ый y", "", false},
    {"mvd-310",
     "MVD order 310 (1997), Russian passports, English variant",
     "а a б b в v г g д d е e ё e ж zh з z и i й y к k л l м m н n о o п p "
     "р r с s т t у u ф f х kh ц ts ч ch ш sh щ shch ъ \" ы y ь ' э e ю yu "
     "я ya",
     "ье ye ъе ye",
     "ье _ ъе _",
     "", "", false},
    {"mvd-310-fr",
     "MVD order 310 (1997), Russian passports, French variant",
     "а a б b в v г g д d е e ё e ж j з z и i й i к k л l м m н n о o п p "
     "р r с s т t у ou ф f х kh ц ts ч tch ш ch щ chtch ъ _ ы y ь _ э e "
     "ю iou я ia",
     "ге ue ги ui гы uy ье ie кс x",
     "кс _",
     "ин ine", "", false},
    {"mvd-782",
     "MVD order 782 (2000), Russian passports",
     "а a б b в v г g д d е e ё yo ж zh з z и i й y к k л l м m н n о o "
     "п p р r с s т t у u ф f х kh ц ts ч ch ш sh щ shch ъ ' ы y ь ' э e "
     "ю yu я ya",
     "ае ye ее ye ёе ye ие ye ое ye уе ye ъе ye ые ye ье ye эе ye юе ye "
     "яе ye бё ye вё ye гё ye дё ye зё ye кё ye лё ye мё ye нё ye пё ye "
     "рё ye сё ye тё ye фё ye хё ye цё ye жё e чё e шё e щё e ьи yi",
     "ъе _ ье _ ъё _ ьё _ ьи _",
     "", "", false},
    {"scientific",
     "Scientific transliteration of Russian, as used in linguistics (the iuliia collection writes ё as Cyrillic ё where the standard has ë)",
     "а a б b в v г g д d е e ё ë ж ž з z и i й j к k л l м m н n о o п p "
     "р r с s т t у u ф f х x ц c ч č ш š щ šč ъ ʺ ы y ь ʹ э è ю ju я ja",
     "",
     "",
     "", "", false, "", true},
    {"telegram",
     "Telegram messenger's transliteration for names",
     "а a б b в v г g д d е e ё e ж j з z и i й i к k л l м m н n о o п p "
     "р r с s т t у u ф f х h ц c ч ch ш sh щ sc ъ _ ы y ь _ э e ю iu я ia",
     "",
     "",
     "", "", false},
    {"ungegn-1987",
     "UNGEGN 1987 (UN resolution V/18) for geographical names (the iuliia collection writes ё as Cyrillic ё where the standard has ë)",
     "а a б b в v г g д d е e ё ë ж ž з z и i й j к k л l м m н n о o п p "
     "р r с s т t у u ф f х h ц c ч č ш š щ šč ъ ʺ ы y ь ʹ э è ю ju я ja",
     "",
     "",
     "", "", false, "", true},
    {"wikipedia",
     "English Wikipedia's romanization of Russian (modified BGN/PCGN)",
     "а a б b в v г g д d е e ё yo ж zh з z и i й y к k л l м m н n о o "
     "п p р r с s т t у u ф f х kh ц ts ч ch ш sh щ shch ъ _ ы y ь _ э e "
     "ю yu я ya",
     "^е ye ае ye ие ye ое ye уе ye эе ye юе ye яе ye ье ye ъе ye",
     "ъа y ъи y ъо y ъу y ъы y ъэ y ьа y ьи y ьо y ьу y ьы y ьэ y",
     "ий y ый y", "", false},
    {"yandex-maps",
     "Yandex Maps transliteration of place names",
     "а a б b в v г g д d е e ё yo ж zh з z и i й y к k л l м m н n о o "
     "п p р r с s т t у u ф f х kh ц ts ч ch ш sh щ sch ъ _ ы y ь _ э e "
     "ю yu я ya",
     "^е ye ае ye ие ye ое ye уе ye эе ye юе ye яе ye",
     "ъе y",
     "ый iy", "", false},
    {"yandex-money",
     "Yandex Money transliteration of card holder names",
     "а a б b в v г g д d е e ё e ж zh з z и i й i к k л l м m н n о o п p "
     "р r с s т t у u ф f х kh ц ts ч ch ш sh щ sch ъ _ ы y ь _ э e ю yu "
     "я ya",
     "",
     "",
     "", "", false},
    {"uk",
     "Ukrainian: national system of 2010 (Cabinet of Ministers resolution 55); ye, yi, y, yu, ya at the start of a word; zgh",
     "а a б b в v г h ґ g д d е e є ie ж zh з z и y і i ї i й i к k л l м m н n о o п p "
     "р r с s т t у u ф f х kh ц ts ч ch ш sh щ shch ь _ ю iu я ia",
     "^є ye ^ї yi ^й y ^ю yu ^я ya зг gh",
     "",
     "", "_", false},
    {"be",
     "Belarusian: national system for geographical names (2000, as the UN adopted it in 2007); je, jo, ju, ja after vowels",
     "а a б b в v г h ґ g д d е ie ё io ж ž з z і i й j к k л l м m н n о o п p "
     "р r с s т t у u ў ŭ ф f х ch ц c ч č ш š ы y ь ʹ э e ю iu я ia",
     "^е je ае je ее je ёе je іе je ое je уе je ые je эе je юе je яе je "
     "ўе je ье je 'е je ^ё jo аё jo её jo ёё jo іё jo оё jo уё jo ыё jo "
     "эё jo юё jo яё jo ўё jo ьё jo 'ё jo ^ю ju аю ju ею ju ёю ju ію ju "
     "ою ju ую ju ыю ju эю ju юю ju яю ju ўю ju ью ju 'ю ju ^я ja ая ja "
     "ея ja ёя ja ія ja оя ja уя ja ыя ja эя ja юя ja яя ja ўя ja ья ja "
     "'я ja зь _ ль _ нь _ сь _ ць _",
     "зь ź ль ĺ нь ń сь ś ць ć",
     "", "_", false},
    {"bg",
     "Bulgarian: Transliteration Act of 2009; щ is sht, ъ is a, ия at the end of a word is ia",
     "а a б b в v г g д d е e ж zh з z и i й y к k л l м m н n о o п p "
     "р r с s т t у u ф f х h ц ts ч ch ш sh щ sht ъ a ь y ю yu я ya",
     "",
     "",
     "ия ia", "", false,
     "българия bulgaria ия ia"},
    {"sr",
     "Serbian: the Serbian Latin alphabet, letter for letter",
     "а a б b в v г g д d ђ đ е e ж ž з z и i ј j к k л l љ lj м m н n њ nj "
     "о o п p р r с s т t ћ ć у u ф f х h ц c ч č џ dž ш š",
     "",
     "",
     "", "", false},
    {"kk",
     "Kazakh: BGN/PCGN 1979 system",
     "а a ә ä б b в v г g ғ gh д d е e ё yo ж zh з z и ī й y к k қ q л l м m "
     "н n ң ng о o ө ö п p р r с s т t у ū ұ u ү ü ф f х kh һ h ц ts ч ch "
     "ш sh щ shch ъ ” ы y і i ь ’ э ė ю yu я ya",
     "",
     "",
     "", "", false},
    {"uz",
     "Uzbek: Cyrillic to the Latin alphabet of 1995; ye at the start of a word and after vowels, ц is ts after vowels",
     "а a б b в v г g д d е e ё yo ж j з z и i й y к k л l м m н n о o п p "
     "р r с s т t у u ф f х x ц s ч ch ш sh ъ ʼ ь _ э e ю yu я ya ў oʻ қ q "
     "ғ gʻ ҳ h",
     "^е ye ае ye ее ye ёе ye ие ye ое ye уе ye эе ye юе ye яе ye ўе ye "
     "ъе ye ье ye ац ts ец ts ёц ts иц ts оц ts уц ts эц ts юц ts яц ts "
     "ўц ts",
     "",
     "", "", false},
};
// clang-format on

}  // namespace

// The span takes its length from the array, so a new row is served here with no count to update.
// Nothing is copied: the rows are constant static data, and the span stays valid for the whole
// run. A row is filled by position, and its neighbouring strings have the same form, so two
// swapped ones still compile. A row may stop after its flag, as bgn-pcgn does, and later members
// then take their defaults. Adjacent literals are joined without a gap, so each piece but the last
// must end in a space, or "п p" and "р r" would fuse into "п pр r".
std::span<const SystemData> Systems() { return kSystems; }

// Gives the row with this name, or null when there is none. In that row the third string pairs
// single letters with their text, and the next two hold exceptions keyed by two characters. In the
// fourth string the letter that changes comes second: uk has г as h, but "зг gh" makes зг come out
// as zgh. In the fifth it comes first: gost-779-alt has ц as cz, but "це c" makes it c before е.
// The sixth is for word endings: bg has и as i and я as ya, yet "ия ia" gives ia at the end of a
// word.
const SystemData* FindSystem(std::string_view name) {
    // A plain scan in table order is enough for a few dozen rows and needs no index to keep in
    // step with the data. The names in the table all differ, so at most one row can match. A row
    // added under a name already in use would still appear in Systems(), but a lookup would stop
    // at the earlier one and never reach it. The loop variable has to stay a reference: with a
    // copy, the address returned below would point at a local that is gone once the function
    // returns.
    for (const SystemData& s : kSystems) {
        // The whole strings are compared, length included, and no case is folded. "gost-779"
        // therefore passes over gost-16876 and the others before it and stops at its own row, not
        // at gost-779-alt, and "gost" alone matches nothing although several names begin with it.
        // The names in the table are lower-case ASCII, so "UK" does not find uk; a caller that
        // accepts other spellings has to fold them before the call. The argument is only read
        // during the comparison, so its characters need not outlive the call.
        if (s.name == name) {
            // This is the address of the array element itself, in the same array that Systems()
            // exposes. It stays valid until the program ends, must not be freed, and two lookups
            // of one name give equal pointers. Subtracting Systems().data() from it gives the
            // row's place in the table, 0 for ala-lc and 1 for ala-lc-alt. That place shifts when
            // a row is inserted above, so the name is the steadier key to keep.
            return &s;
        }
    }
    // Reached only after every row has been compared. An empty name ends here too, because no row
    // has one, and so does a name that was changed in the table but not at the caller. No system
    // is substituted as a default, so the caller must test the pointer before it reads through it
    // and decide for itself what an unknown name means.
    return nullptr;
}

}  // namespace vedomix
