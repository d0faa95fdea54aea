\version "2.24.0"
\paper { #(set-paper-size "a4") indent = 0 ragged-right = ##t tagline = ##f }
\header { tagline = ##f }
\relative c'' { \clef treble \time 4/4 c4 a8 b c4 g | }
