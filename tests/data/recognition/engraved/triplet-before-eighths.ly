\version "2.24.0"
#(set! paper-alist (cons '("strip" . (cons (* 120 mm) (* 40 mm))) paper-alist))
\paper { #(set-paper-size "strip") indent = 0 tagline = ##f print-page-number = ##f
  ragged-right = ##f top-margin = 5\mm bottom-margin = 5\mm }
#(set-global-staff-size 22)
\new Staff \relative c' { \clef "treble_8" \time 4/4
  r2. d'4( | \tuplet 3/2 { ais8) g ees } c8 a g a r16 d f g | \tuplet 3/2 { f'8 ees c } a8 g f4 r4 \bar "|." }
