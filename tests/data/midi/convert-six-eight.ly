\version "2.24.0"
% 6/8 in A minor with notes tied over the bar lines.
\score {
  \new Staff { \key a \minor \time 6/8 \tempo 4. = 60 a'4. c''4 e''8 ~ | e''4. d''4. ~ | d''8 c''8 b'8 a'4. }
  \midi { }
}
