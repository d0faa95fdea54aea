\version "2.24.0"
% One voice in 4/4 with dotted values and rests, a quarter at 96.
\score {
  \new Staff { \time 4/4 \tempo 4 = 96 c'4. d'8 e'4 r4 | g'2. r8 a'8 | b'16 c''16 d''8 e''4 r2 | c''1 }
  \midi { }
}
