#!/usr/bin/env python3
"""Prints the paragraphs of Russian HTML documents as lines of 40 to 80
characters (wrapped at 78), each line once, in the order met."""
import html.parser, sys, textwrap, glob, re
class P(html.parser.HTMLParser):
    def __init__(s):
        super().__init__(); s.paras=[]; s.cur=None; s.skip=0
    def handle_starttag(s,t,a):
        if t in ('pre','script','style'): s.skip+=1
        if t=='p': s.cur=[]
    def handle_endtag(s,t):
        if t in ('pre','script','style'): s.skip=max(0,s.skip-1)
        if t=='p' and s.cur is not None:
            s.paras.append(' '.join(''.join(s.cur).split())); s.cur=None
    def handle_data(s,d):
        if s.cur is not None and not s.skip: s.cur.append(d)
cyr=re.compile('[а-яё]',re.I)
out=[]
for f in sys.argv[1:]:
    p=P(); p.feed(open(f,encoding='utf-8',errors='replace').read())
    for para in p.paras:
        if len(cyr.findall(para)) < len(para)*0.5: continue
        for line in textwrap.wrap(para, 78):
            if 40 <= len(line) <= 80: out.append(line)
seen = set()
for line in out:
    if line not in seen:
        seen.add(line)
        sys.stdout.write(line + '\n')
