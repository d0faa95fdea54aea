\version "2.24.0"
#(set! paper-alist (cons '("strip" . (cons (* 190 mm) (* 40 mm))) paper-alist))
\paper { #(set-paper-size "strip") indent = 0 tagline = ##f print-page-number = ##f
  ragged-right = ##f top-margin = 5\mm bottom-margin = 5\mm }
\new Staff \relative c'' { \clef treble \time 4/4
  fis1 | bes,1 | <c e gis>1 | <d! f a cis>1 | eis1 | ces'1 \bar "|." }
