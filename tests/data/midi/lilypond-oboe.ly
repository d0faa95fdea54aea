\version "2.24.0"
\score {
  \new Staff \with { midiInstrument = "oboe" } {
    \key a \minor \time 6/8 \tempo 4. = 60
    a'4.\p c''8 b' a' | e''2.\f ~ | e''4. r4. |
  }
  \midi { }
}
