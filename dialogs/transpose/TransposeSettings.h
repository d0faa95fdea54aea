#pragma once
// CTransposeSettings: the transpose dialog's remembered choices, kept as program settings between uses.
// A stored value outside its range (a damaged or foreign registry) reads as the setting's default.

class CTransposeTypePage;

class CTransposeSettings
{
public:
    static constexpr unsigned kFlagsSetting = 784;
    static constexpr unsigned kModeSetting = 785;
    static constexpr unsigned kDirectionSetting = 786;
    static constexpr unsigned kSemitonesSetting = 787;
    static constexpr unsigned kOctavesSetting = 788;
    static constexpr unsigned kStrategySetting = 789;
    // Bits of the flags setting.
    static constexpr int kEnharmonicBit = 1;
    static constexpr int kAdjustStemsBit = 2;
    static constexpr int kTransposeSymbolsBit = 4;
    static constexpr int kAskForChordBit = 8;
    static constexpr int kMoveRestsBit = 16;
    static constexpr int kDefaultFlags = kAdjustStemsBit | kTransposeSymbolsBit;

    void Load();
    void Save() const;
    void ApplyToPage(CTransposeTypePage& page) const;
    void ReadFromPage(const CTransposeTypePage& page);

    int mode = 1;
    int direction = 2;
    int semitones = 0;
    bool enharmonic = false;
    int octaves = 0;
    bool adjustStems = false;
    bool transposeSymbols = true;
    bool askForChord = false;
    bool moveRests = false;
    int strategy = 1;
};
