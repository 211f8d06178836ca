#!/usr/bin/perl
# The peer a user writes in a few lines: every Russian letter through a hash
# of its Latin text, line by line, UTF-8 in and out.
use strict;
use warnings;
use utf8;
binmode STDIN, ':encoding(UTF-8)';
binmode STDOUT, ':encoding(UTF-8)';
my %latin = (
    'а' => 'a', 'б' => 'b', 'в' => 'v', 'г' => 'g', 'д' => 'd', 'е' => 'e', 'ё' => 'yo',
    'ж' => 'zh', 'з' => 'z', 'и' => 'i', 'й' => 'y', 'к' => 'k', 'л' => 'l', 'м' => 'm',
    'н' => 'n', 'о' => 'o', 'п' => 'p', 'р' => 'r', 'с' => 's', 'т' => 't', 'у' => 'u',
    'ф' => 'f', 'х' => 'h', 'ц' => 'ts', 'ч' => 'ch', 'ш' => 'sh', 'щ' => 'sch', 'ъ' => "'",
    'ы' => 'y', 'ь' => "'", 'э' => 'e', 'ю' => 'yu', 'я' => 'ya',
);
for my $small (keys %latin) {
    $latin{ uc $small } = ucfirst $latin{$small};
}
while (my $line = <STDIN>) {
    $line =~ s/([а-яёА-ЯЁ])/$latin{$1}/g;
    print $line;
}
