\version "2.24.0"
\paper { #(set-paper-size "a4") indent = 110\mm tagline = ##f }
\header { tagline = ##f }
\relative c'' { \clef treble \time 3/4 c4 a b | c2 g4 | e4 f g | a2. \break d4 c b | a g f | e2 d4 | c2. \bar "|." }
