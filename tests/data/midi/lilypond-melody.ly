\version "2.24.0"
\score {
  \new Staff { \time 3/4 \tempo 4 = 100 c'4 d'8 e'8 f'2 ~ f'4 g'2. r4 a'4 b'4 }
  \midi { }
}
