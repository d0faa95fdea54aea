\version "2.24.0"
#(set! paper-alist (cons '("strip" . (cons (* 190 mm) (* 40 mm))) paper-alist))
\paper { #(set-paper-size "strip") indent = 0 tagline = ##f print-page-number = ##f
  ragged-right = ##f top-margin = 5\mm bottom-margin = 5\mm }
\new Staff \relative c'' { \clef treble \time 3/2
  c1.-> | <e, g c>1.-> | a1.\fermata | <f a d>1-- r2 | g1.-. \bar "|." }
