\version "2.24.0"
% Two voices on one staff in 4/4.
\score {
  \new Staff << { \voiceOne e''2 f''4 g''4 | a''1 } \\ { \voiceTwo c''4 c''4 a'2 | f'1 } >>
  \midi { }
}
