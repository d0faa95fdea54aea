\version "2.24.0"
#(set-global-staff-size 16)
#(set! paper-alist (cons '("strip" . (cons (* 190 mm) (* 50 mm))) paper-alist))
\paper { #(set-paper-size "strip") indent = 0 tagline = ##f print-page-number = ##f
  ragged-right = ##f top-margin = 5\mm bottom-margin = 5\mm }
music = { \time 4/4 b4\3 a16\4 fis\4 gis8\4 e4\4 dis8\5 b,\5 | cis'4\2 e\5 gis,\5 fis\4 \bar "|." }
\new StaffGroup <<
  \new Staff \with { \omit StringNumber } { \clef "treble_8" \music }
  \new TabStaff { \music }
>>
