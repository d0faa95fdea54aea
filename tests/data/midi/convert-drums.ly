\version "2.24.0"
% A drum part on MIDI channel 10 beside a melody.
\score {
  <<
    \new Staff { \time 4/4 c''4 d''4 e''4 f''4 | g''1 }
    \new DrumStaff \drummode { bd4 sn4 bd4 sn4 | bd4 hh4 sn4 hh4 }
  >>
  \midi { }
}
