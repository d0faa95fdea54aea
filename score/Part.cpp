/*
 * Holds one part of a score: its laid-out pages, its page templates, and through m_manager the
 * grid in which staves are the rows and systems the columns of measures. Loading runs in stages:
 * Read notes the ids of staves and systems, ResolveLinks puts the loaded objects in their places,
 * AttachLoadedGrid checks them and hands them to the manager, and AfterLoad finishes the grid.
 * WriteRecord is the counterpart of Read, and Clone joins the two by writing a part to memory and
 * reading it back. The Change methods run an undoable operation when the transaction keeps undo
 * and the part is in a score, and otherwise change the part directly. Page layout is asked for
 * through the score, so Repaginate does nothing for a part without one.
 */
#include "score/Part.h"

#include "elements/ClefChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/OpPart.h"
#include "elements/OpPartName.h"
#include "elements/TimeSignatureChunk.h"
#include "elements/UndoTransaction.h"
#include "host/ProgressSink.h"
#include "midi/PlayOrderBuilder.h"
#include "platform/core/Log.h"
#include "score/Measure.h"
#include "score/Score.h"
#include "score/ScoreObjectList.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"

#include "score/layout/LineWidthMemo.h"
#include "score/records/NewScoreSettings.h"
#include "score/records/SystemTemplateTable.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <span>
#include <string>

using vl::makeTag;

namespace {
// Indexes of the two id lists in m_linkIds. Entry i of a list belongs to entry i of m_loadedStaves
// or m_loadedSystems, so ids and places must grow together.
constexpr int kStaffList = 0;
constexpr int kSystemList = 1;

// Keeps the object at the first empty place whose listed id is its own; an object already kept stays
// where it is.
template <class T> void keepAtListedPlace(std::vector<T*>& places, std::span<const std::uint32_t> ids, T* object)
{
    // A failed cast arrives here as null and is ignored. The search also keeps one object from
    // filling two places when an id is listed twice.
    if (!object || std::find(places.begin(), places.end(), object) != places.end())
        return;
    for (size_t i = 0; i < ids.size() && i < places.size(); ++i) {
        // With the ids 7, 9, 7, the first object of id 7 takes place 0, a different object of id 7
        // takes place 2, and a third finds no place and is left out.
        if (ids[i] == object->GetId() && !places[i]) {
            places[i] = object;
            return;
        }
    }
}
// The text of the string with its "%i" replaced by the number.
CString numbered(UINT id, int number)
{
    CString text;
    text.LoadString(id);
    std::string result = text.str();
    // Only the first "%i" is replaced, and a text without one is returned as it is. The text never
    // serves as a format string, so other percent signs in it stay plain characters.
    if (const size_t at = result.find("%i"); at != std::string::npos)
        result.replace(at, 2, std::to_string(number));
    return CString(result.c_str());
}
} // namespace

CPart::CPart(std::uint32_t id) : CScoreObject(makeTag("part"), id)
{
    // The manager keeps its own copy of the part's id. A later change must go through SetPartId,
    // which sets both; SetId alone would leave the manager with the old one.
    m_manager.SetPart(this);
    m_manager.SetPartId(id);
}

CPart::~CPart() = default;

// Gives null for an index out of range, negative ones included. The page still belongs to the
// part, and the pointer must not be used after ClearPages.
CLayoutPage* CPart::GetPage(int index) const
{
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)].get() : nullptr;
}

CLayoutPage* CPart::GetPreviousPage(const CLayoutPage* page) const
{
    // The search starts at the second page because the first has none before it. The first page
    // and a page of another part therefore both give null.
    for (int i = 1; i < GetPageCount(); ++i) {
        if (m_pages[static_cast<size_t>(i)].get() == page)
            return m_pages[static_cast<size_t>(i - 1)].get();
    }
    return nullptr;
}

CLayoutPage* CPart::GetNextPage(const CLayoutPage* page) const
{
    // Stops one short of the end, so the last page gives null, as does an unknown page or an empty
    // part.
    for (int i = 0; i + 1 < GetPageCount(); ++i) {
        if (m_pages[static_cast<size_t>(i)].get() == page)
            return m_pages[static_cast<size_t>(i + 1)].get();
    }
    return nullptr;
}

// Adds to what the vector already holds, so the pages of several parts can be gathered in one
// list.
void CPart::AppendPagesTo(std::vector<CLayoutPage*>& pages) const
{
    for (const auto& page : m_pages)
        pages.push_back(page.get());
}

void CPart::LayoutPages(bool singleLine)
{
    m_manager.LayoutPages(m_pages, m_pageTemplates, singleLine);
}

void CPart::Repaginate()
{
    if (m_score)
        m_score->Repaginate(this);
}

bool CPart::RelayoutLine(CLayoutLine& line)
{
    // Whether the view is a single line is known by the score, so a part without a score returns
    // false and its line is left alone.
    return m_score && m_manager.RelayoutLine(m_pages, line, m_score->GetPageViewMode() == CScore::kOneLine);
}

void CPart::ClearPages()
{
    m_pages.clear();
}

void CPart::SetPartId(std::uint32_t id)
{
    SetId(id);
    m_manager.SetPartId(id);
}

CSystem* CPart::FindSystemById(std::uint32_t id) const
{
    return m_manager.FindSystemById(id);
}

void CPart::BuildPlayOrder(CPlayOrder& order) const
{
    CPlayOrderBuilder builder(this);
    builder.Build(order);
}

// The index picks one of four settings: the two show flags, then the two heights. An unknown index
// reads as 0 here and is ignored by SetParam.
std::uint32_t CPart::GetParam(int index) const
{
    switch (index) {
    case 0:
        return m_showTitle ? 1 : 0;
    case 1:
        return m_showComposer ? 1 : 0;
    case 2:
        return m_titleHeight;
    case 3:
        return m_composerHeight;
    default:
        return 0;
    }
}

// Sets the value without undo; ChangeParam is the way in for an edit. The flags are reduced to yes
// or no, so setting index 0 to 5 reads back as 1.
void CPart::SetParam(int index, std::uint32_t value)
{
    switch (index) {
    case 0:
        m_showTitle = value != 0;
        break;
    case 1:
        m_showComposer = value != 0;
        break;
    case 2:
        m_titleHeight = value;
        break;
    case 3:
        m_composerHeight = value;
        break;
    default:
        break;
    }
}

void CPart::Read(CScoreReadStream& stream)
{
    // Both id lists must exist before anything is appended to them. The reads below follow the
    // order in which WriteRecord writes, and a field added to one must be added at the same point
    // in the other.
    m_linkIds.reset(2);
    m_name = stream.ReadString();
    m_showTitle = stream.ReadU8() ? 1 : 0;
    m_showComposer = stream.ReadU8() ? 1 : 0;
    // Records before version 523 hold no heights. For them nothing is read here and the part keeps
    // the heights it has.
    if (stream.GetVersion() >= 523) {
        m_titleHeight = stream.ReadU32();
        m_composerHeight = stream.ReadU32();
    }
    m_pageTemplates.Read(stream);
    std::vector<std::uint32_t> ids;
    stream.ReadU32Vector(ids);
    for (std::uint32_t id : ids)
        m_linkIds.append(kStaffList, id);
    // One empty place for each listed id. ResolveLinks fills them later, in whatever order the
    // objects come.
    m_loadedStaves.assign(ids.size(), nullptr);
    stream.ReadU32Vector(ids);
    for (std::uint32_t id : ids)
        m_linkIds.append(kSystemList, id);
    m_loadedSystems.assign(ids.size(), nullptr);
    m_images.Read(stream);
}

void CPart::ResolveLinks(CScoreObject* object)
{
    // A part that was neither read nor given pending ids has no lists to match against.
    if (GetLinkListCount() < 2)
        return;
    // The tag chooses the list, and the cast confirms the type: an object whose tag and type
    // disagree becomes null and is not kept.
    if (object->GetTag() == makeTag("staf"))
        keepAtListedPlace(m_loadedStaves, GetLinkList(kStaffList), dynamic_cast<CStaff*>(object));
    else if (object->GetTag() == makeTag("syst"))
        keepAtListedPlace(m_loadedSystems, GetLinkList(kSystemList), dynamic_cast<CSystem*>(object));
}

void CPart::AddPendingStaffId(std::uint32_t id)
{
    // The lists are set up at the first pending id, whether it is a staff's or a system's. The id
    // and its empty place are then added as a pair so that their indexes stay equal.
    if (m_linkIds.count() != 2)
        m_linkIds.reset(2);
    m_linkIds.append(kStaffList, id);
    m_loadedStaves.push_back(nullptr);
}

void CPart::AddPendingSystemId(std::uint32_t id)
{
    if (m_linkIds.count() != 2)
        m_linkIds.reset(2);
    m_linkIds.append(kSystemList, id);
    m_loadedSystems.push_back(nullptr);
}

// Moves the loaded staves and systems into the manager, or returns false and moves none. Every
// check comes before the first insertion, so after a failure the objects belong to no grid and the
// caller can delete them. A part with no staves and no systems passes.
bool CPart::AttachLoadedGrid()
{
    const auto missing = [](const auto* object) { return object == nullptr; };
    const int staffCount = static_cast<int>(m_loadedStaves.size());
    // The manager must be empty, and each listed id must have found its object. The loops below
    // stop as soon as this is false, so they never reach through an empty place.
    bool sound = m_manager.GetStaffCount() == 0 && m_manager.GetSystemCount() == 0 &&
                 std::none_of(m_loadedStaves.begin(), m_loadedStaves.end(), missing) &&
                 std::none_of(m_loadedSystems.begin(), m_loadedSystems.end(), missing);
    // A staff or system that already has a manager belongs to another grid and may not be taken
    // into this one.
    for (size_t i = 0; sound && i < m_loadedStaves.size(); ++i)
        sound = m_loadedStaves[i]->GetSystemManager() == nullptr;
    for (size_t j = 0; sound && j < m_loadedSystems.size(); ++j)
        sound = m_loadedSystems[j]->GetManager() == nullptr &&
                m_loadedSystems[j]->GetMeasureCount() == staffCount;
    // Rows and columns must agree on every cell.
    for (int i = 0; sound && i < staffCount; ++i) {
        const CStaff* staff = m_loadedStaves[static_cast<size_t>(i)];
        // With 2 staves and 3 systems, each staff must have 3 measures and each system 2. The
        // measure at index 2 of staff 1 must then be the very object at index 1 of system 2, not
        // merely an equal one.
        sound = staff->GetMeasureCount() == static_cast<int>(m_loadedSystems.size());
        for (int j = 0; sound && j < staff->GetMeasureCount(); ++j)
            sound = staff->GetMeasureAt(j) == m_loadedSystems[static_cast<size_t>(j)]->GetMeasureAt(i);
    }
    if (!sound) {
        VL_LOG_WARNING("part %u: its staves and systems do not form a grid", GetId());
        return false;
    }
    for (int i = 0; i < staffCount; ++i)
        m_manager.InsertStaff(i, m_loadedStaves[static_cast<size_t>(i)]);
    for (size_t j = 0; j < m_loadedSystems.size(); ++j)
        m_manager.InsertSystem(static_cast<int>(j), m_loadedSystems[j]);
    // The manager has them now. Emptying the lists keeps stale pointers from outliving the grid's
    // objects.
    m_loadedStaves.clear();
    m_loadedSystems.clear();
    return true;
}

void CPart::AfterLoad()
{
    // Works on the manager's grid, so AttachLoadedGrid must have filled it first; FromRecords
    // keeps to that order.
    m_manager.Renumber();
    m_manager.ShareTimeSignatures();
}

void CPart::AppendToList(CScoreObjectList& list)
{
    // The grid's list names its barlines and their jumps too.
    m_manager.AppendToList(list);
    list.Append(this);
}

bool CPart::WriteRecord(CScoreWriteStream& stream)
{
    // Writes the part's own record and then those of its grid. The heights are written without
    // condition, so the result can only be read as version 523 or later.
    stream.BeginRecord(GetTag(), GetId());
    stream.WriteString(m_name);
    stream.Write(m_showTitle);
    stream.Write(m_showComposer);
    stream.Write(m_titleHeight);
    stream.Write(m_composerHeight);
    m_pageTemplates.Write(stream);
    // The ids follow a 16-bit count. Their order is the order of the rows, and below that of the
    // columns, which AttachLoadedGrid restores from the places in the lists.
    stream.Write(static_cast<std::uint16_t>(m_manager.GetStaffCount()));
    for (int i = 0; i < m_manager.GetStaffCount(); ++i)
        stream.Write(m_manager.GetStaff(i)->GetId());
    stream.Write(static_cast<std::uint16_t>(m_manager.GetSystemCount()));
    for (int j = 0; j < m_manager.GetSystemCount(); ++j)
        stream.Write(m_manager.GetSystem(j)->GetId());
    m_images.Write(stream);
    // A record that could not be closed ends the writing here, before the grid's records are added
    // after it.
    if (!stream.EndRecord())
        return false;
    // The grid writes the barlines between the systems too: their kinds, endings and jumps are theirs.
    return m_manager.WriteRecords(stream) && !stream.HasFailed();
}

// The copy gets new ids and is not yet in any score: the caller has to put it into the target.
// Returns null when writing or reading back fails.
CPart* CPart::Clone(CScore* target)
{
    std::vector<BYTE> records = TakeRecords();
    if (records.empty()) {
        VL_LOG_ERROR("part %u could not be copied", GetId());
        return nullptr;
    }
    return FromRecords(std::move(records), target, true);
}

// An empty vector means failure, which Clone tests for. The bytes are copied out because the
// stream and its buffer end with this method.
std::vector<BYTE> CPart::TakeRecords()
{
    CScoreWriteStream out;
    if (!WriteRecord(out) || out.HasFailed())
        return {};
    return std::vector<BYTE>(out.GetBuffer(), out.GetBuffer() + out.GetLength());
}

// Rebuilds a part from the bytes of TakeRecords. The target may be null, in which case there is no
// document and no id counter to draw on. With freshIds false the objects keep the ids found in the
// records.
CPart* CPart::FromRecords(std::vector<BYTE> records, CScore* target, bool freshIds)
{
    CScoreReadStream in(std::move(records), target ? target->GetDocument() : nullptr);
    in.SetVersion(CScoreReadStream::kCurrentVersion);
    CScoreObjectList list;
    const bool read = list.ReadRecords(in);
    // Sorting by rank is what lets the part be looked for at index 0 below.
    list.SortByTagRank();
    vl::ScoreIdMap map;
    list.BuildIdMap(map);
    // A reading that failed midway counts as no part, even if the part's own record was read.
    CPart* part = read && list.GetCount() > 0 ? dynamic_cast<CPart*>(list.GetAt(0)) : nullptr;
    if (part) {
        // Links come first: AttachLoadedGrid refuses a part that still has an empty place.
        list.ResolveLinks(map);
        if (!part->AttachLoadedGrid())
            part = nullptr;
    }
    // All objects read are still in the list here, the part among them, and no grid has taken
    // them, so DeleteAll clears up both kinds of failure.
    if (!part) {
        VL_LOG_ERROR("a part could not be read back from its records");
        list.DeleteAll();
        return nullptr;
    }
    // The part is tied to the target only while AfterLoad runs, so that this work can reach the
    // score. It is untied again because joining the score is left to the caller.
    part->SetScore(target);
    for (CScoreObject* object : list)
        object->AfterLoad();
    part->SetScore(nullptr);
    if (freshIds) {
        CIdAssigner assigner;
        assigner.SetCounter(target ? target->GetIdCounter() : nullptr);
        assigner.AssignNewIds(list);
        // Not idle: the assigner has given the part object a new id, and this call passes the same
        // id on to the manager.
        part->SetPartId(part->GetId());
    }
    // Whatever the part's grid did not take goes; the part itself goes to the caller.
    list.Remove(part);
    list.DeleteAll();
    return part;
}

void CPart::CreateGrid(const GridIds& ids)
{
    // The manager is given the score's counter before it builds the grid. Without a score it goes
    // on with the counter it has.
    if (m_score)
        m_manager.SetIdCounter(m_score->GetIdCounter());
    m_manager.InitWithIds(ids[0], ids[1], ids[2], ids[3], ids[4]);
}

void CPart::ChangeParam(CUndoTransaction& transaction, int index, std::uint32_t value)
{
    // Undo needs both a transaction that keeps it and a score; a part still being built is changed
    // at once. ChangeName and the template changes follow the same rule.
    if (!transaction.KeepsUndo() || !m_score) {
        SetParam(index, value);
        return;
    }
    transaction.Execute(new COpPartParam(this, index, value));
}

void CPart::ChangeName(CUndoTransaction& transaction, const CString& name)
{
    if (!transaction.KeepsUndo() || !m_score) {
        SetName(name);
        return;
    }
    transaction.Execute(new COpPartName(this, name));
}

void CPart::ChangePageTemplates(CUndoTransaction& transaction, const CPageTemplateSet& templates,
                                bool keepWidths, IProgressSink* progress)
{
    if (progress)
        progress->BeginStage(3);
    // The memo must take the line widths before the templates change and put them back afterwards;
    // recorded later, it would hold the new widths. Record is told whether the part has no pages
    // yet.
    CLineWidthMemo memo(nullptr, this);
    if (keepWidths && m_score)
        memo.Record(GetPageCount() == 0);
    if (progress)
        progress->Step(1);
    if (transaction.KeepsUndo() && m_score)
        transaction.Execute(new COpPartPageTemplates(this, templates));
    else
        COpPartPageTemplates::Apply(this, 0, templates);
    if (progress)
        progress->Step(1);
    // The same condition as for Record above, so nothing is applied that was not recorded.
    if (keepWidths && m_score)
        memo.Apply(&transaction);
    if (progress) {
        progress->Step(1);
        progress->EndStage();
    }
}

void CPart::Delete(CUndoTransaction& transaction)
{
    // A part outside a score has nothing to be removed from, but the transaction is ended all the
    // same. After the removal only the transaction is used, not the part.
    if (m_score) {
        if (transaction.KeepsUndo())
            transaction.Execute(new COpPartDel(m_score, this));
        else
            m_score->RemovePartAt(m_score->IndexOfPart(this));
    }
    transaction.End();
}

// Fills a new part from the dialog's settings and the chosen layout. The order matters: columns,
// then staves with their measures, then clefs and keys, which go into first measures, then
// templates and pages, and last the widths, which are worked out from laid-out lines.
void CPart::SetUpFromSettings(CUndoTransaction& transaction, const CNewScoreSettings& settings,
                              const CSystemStaffLayout& layout, const CPageTemplateSet& templates)
{
    ChangeParam(transaction, 0, settings.showTitle ? 1 : 0);
    ChangeParam(transaction, 1, settings.showComposer ? 1 : 0);
    ChangeName(transaction, settings.partName);

    // Lines and measures come from the dialog, kept within what it offers.
    const int lines = std::clamp(settings.systems > 0 ? settings.systems : int(layout.systems), 1, 32);
    // A value above 0 from the dialog wins over the layout's. A setting of 0 with a layout of 4
    // gives 4, and a setting of 20 is cut to 16.
    const int perLine = std::clamp(
        settings.measuresPerSystem > 0 ? settings.measuresPerSystem : int(layout.measuresPerSystem), 1, 16);
    // Multiplying before halving keeps the half: a difference of 3 gives 381 / 2 = 190, where 3 *
    // (127 / 2) would give 189. The result is negative when the staff spacing is the larger.
    const std::int32_t spacing = (settings.systemSpacing - settings.staffSpacing) * 127 / 2;
    // Each system is one column of measures, so 10 lines of 4 need 40. Columns already there are
    // used again, missing ones are added at the end, and surplus ones stay.
    for (int j = 0; j < lines * perLine; ++j) {
        CSystem* system = j < m_manager.GetSystemCount() ? m_manager.GetSystem(j)
                                                         : m_manager.CreateSystem(&transaction, j, false);
        if (!system)
            break;
        system->ChangeParam(&transaction, 1, j == 0 ? 6705 : 0);
        system->ChangeParam(&transaction, 3, -3048);
        system->ChangeParam(&transaction, 0, spacing);
    }

    // Each staff takes the record of its own index, so the count may not exceed the records of the
    // layout.
    const int staves = std::clamp(int(layout.staffCount), 1, CSystemStaffLayout::kRecords);
    for (int i = 0; i < staves; ++i) {
        CStaff* staff = i < m_manager.GetStaffCount()
                            ? m_manager.GetStaff(i)
                            : m_manager.CreateStaff(&transaction, m_manager.GetStaffCount());
        if (!staff)
            break;
        const CSystemStaffLayout::Record& record = layout.records[static_cast<size_t>(i)];
        // The columns were made before this staff, so it may lack measures in them. They are
        // created before the staff is told to show all its measures.
        m_manager.CreateMissingMeasures(m_manager.IndexOfStaff(staff), &transaction);
        staff->ShowAllMeasures(&transaction);
        staff->ChangeBracketing(&transaction, record.hexWord);
        staff->ChangeTemplate(&transaction, record.value1);
    }
    if (CSystem* first = m_manager.GetFirstSystem())
        if (CTimeSignatureChunk* time =
                CTimeSignatureChunk::CreateInSystem(&transaction, first, transaction.NewObjectId()))
            time->Change(&transaction, 4, 0, 1);
    SetUpStaves(transaction, settings, layout);

    ChangePageTemplates(transaction, templates, true, nullptr);
    // SetMeasuresPerLine looks up each system in a laid-out line and stops when it finds none, so
    // the pages must be made first.
    Repaginate();
    SetMeasuresPerLine(transaction, 0, m_manager.GetSystemCount() - 1, perLine);
}

void CPart::SetUpStaves(CUndoTransaction& transaction, const CNewScoreSettings& settings,
                        const CSystemStaffLayout& layout)
{
    for (int i = 0; i < m_manager.GetStaffCount() && i < CSystemStaffLayout::kRecords; ++i) {
        CStaff* staff = m_manager.GetStaff(i);
        const CSystemStaffLayout::Record& record = layout.records[static_cast<size_t>(i)];
        // Layout values are in tenths of a point, 12.7 layout units each.
        const auto space = static_cast<std::int32_t>(record.distance * 0.5 * 12.7);
        // Fractions are cut off, not rounded: a size of 45 gives 571.5 and so 571. The distance is
        // halved and passed twice, so 30 gives 190 for each of the two spaces.
        const auto lineDistance = static_cast<std::int32_t>(record.sizeByte * 12.7);
        staff->ChangeStaffSpacing(&transaction, space, space, lineDistance);
        // Leaving here skips the key signature as well as the clef.
        if (!settings.insertClefs)
            continue;
        CMeasure* first = staff->GetMeasureAt(0);
        CClefChunk* clef =
            first ? CClefChunk::CreateInMeasure(&transaction, first, 0, transaction.NewObjectId()) : nullptr;
        // The lower staff of a grand staff (a keyboard's left hand) reads in the bass clef.
        const std::uint32_t group = staff->GetGroupingFlags();
        // The grouping flags come from the bracketing that SetUpFromSettings set earlier. A staff
        // that both begins and ends a group is no lower staff and keeps the clef it was given.
        if (clef && (group & CStaff::kGrandEnd) && !(group & CStaff::kGrandBegin))
            clef->ChangeKind(&transaction, CClefChunk::kBass);
        if (first && i < CNewScoreSettings::kMaxStaves)
            setUpKeySignature(transaction, *first, settings.staffValuesB[static_cast<size_t>(i)]);
    }
}

void CPart::setUpKeySignature(CUndoTransaction& transaction, CMeasure& first, std::int32_t key)
{
    // Percussion and tablature staves show no key.
    const CStaff* staff = first.GetStaff();
    // A measure that already has its own key signature keeps it, so no second one is created.
    if (!staff || staff->IsPercussionStaff() || staff->IsTablatureStaff() || first.HasOwnKeySignature())
        return;
    CKeySignatureChunk* signature =
        CKeySignatureChunk::CreateInMeasure(&transaction, transaction.NewObjectId(), &first);
    if (!signature)
        return;
    // The sign gives the kind and the size gives the count: 3 means three sharps, -3 three flats.
    // The value is widened first because the smallest 32-bit number has no positive counterpart in
    // 32 bits. Zero gives a count of 0, passed as flats.
    const std::int64_t count =
        std::min<std::int64_t>(std::abs(std::int64_t(key)), CKeySignatureChunk::kMaxCount);
    signature->ChangeKey(&transaction, static_cast<std::uint32_t>(count),
                         key > 0 ? CKeySignatureChunk::kSharps : CKeySignatureChunk::kFlats,
                         signature->GetCourtesy());
}

void CPart::SetMeasuresPerLine(CUndoTransaction& transaction, int firstSystem, int lastSystem, int n)
{
    // At least 1, because n divides the room and is also the step of the loop, which would not end
    // with 0.
    n = std::max(n, 1);
    int j = std::max(firstSystem, 0);
    lastSystem = std::min(lastSystem, m_manager.GetSystemCount() - 1);
    while (j <= lastSystem) {
        CSystem* system = m_manager.GetSystem(j);
        // Looked up afresh in each round, since the Repaginate at the end of the last one may have
        // replaced the lines.
        const CLayoutLine* line = nullptr;
        for (const auto& page : m_pages)
            if (!line)
                line = page->FindLineBySystem(system);
        if (!line)
            break;
        // The room the line gives its systems, shared out so that n of them fill it.
        const LONG room = line->GetContentWidth() - line->GetLeftIndent() - line->GetRightIndent();
        // Rounding down keeps the group within the line: a room of 1000 for 3 systems gives 333
        // each, 999 in all. The lower limit of 1 covers a line with no room left.
        const LONG width = std::max<LONG>(room / n, 1);
        // A group is finished even if it runs past lastSystem; only the end of the part cuts it
        // short. With n = 4 and lastSystem = 5, the second group covers systems 4 to 7 if they
        // exist.
        for (int k = 0; k < n && j + k < m_manager.GetSystemCount(); ++k)
            m_manager.GetSystem(j + k)->Resize(&transaction, width);
        // The next group is measured on its own line, whose room may differ, so the new widths
        // must take effect before the next lookup.
        Repaginate();
        j += n;
    }
}

// Combines the subdivisions of all staves into one, starting from 1, which is also the answer for
// a part without staves. The work is done in 64 bits and capped only at the end to fit an int.
int CPart::GetSubdivision() const
{
    std::int64_t result = 1;
    for (int i = 0; i < m_manager.GetStaffCount(); ++i) {
        const std::int64_t step = m_manager.GetStaff(i)->GetSubdivision();
        result = CMeasure::CombineSubdivisions(result, step);
    }
    return static_cast<int>(std::min<std::int64_t>(result, INT32_MAX));
}

void CPart::ScaleLayout(CUndoTransaction& transaction, int percent)
{
    // As in ChangePageTemplates, the widths are recorded before anything is scaled and applied
    // last.
    CLineWidthMemo memo(nullptr, this);
    if (m_score)
        memo.Record(GetPageCount() == 0);
    for (int y = 0; y < m_manager.GetSystemCount(); ++y)
        m_manager.GetSystem(y)->ScaleLayout(&transaction, percent);
    // A copy is scaled, so the part's own templates stay unchanged until the operation puts the
    // new set in place.
    CPageTemplateSet scaled = m_pageTemplates;
    scaled.Scale(percent);
    if (transaction.KeepsUndo() && m_score)
        transaction.Execute(new COpPartPageTemplates(this, scaled));
    else
        COpPartPageTemplates::Apply(this, 0, scaled);
    if (m_score)
        memo.Apply(&transaction);
}

void CPart::FinishRecognition(IProgressSink* progress)
{
    // Must come first: the choices below rest on the main staves as the manager leaves them.
    m_manager.FinishRecognizedPart(nullptr, progress);
    constexpr UINT IDS_PART_NAME = 63524;
    constexpr UINT IDS_PART_ABBREVIATION = 63525;
    // A part without a score has no document, and its new ids then come from the manager's
    // counter.
    CUndoTransaction transaction(m_score ? m_score->GetDocument() : nullptr, nullptr,
                                 m_score ? m_score->GetIdCounter() : m_manager.GetIdCounter());
    transaction.SetScoreOverride(m_score);
    transaction.Begin(0);
    const int main = m_manager.GetMainStaffCount();
    const auto templateOf = [&](int n, std::int32_t index) {
        if (CStaff* staff = m_manager.GetMainStaff(n))
            staff->ChangeTemplate(&transaction, index);
    };
    // One, two or three main staves get fixed templates. Any other count gets numbered names
    // instead, 1 to 4 for four staves, and a count of 0 changes nothing.
    switch (main) {
    case 1:
        templateOf(0, 9);
        break;
    case 2:
        templateOf(0, 0);
        templateOf(1, 1);
        m_manager.SetTwoStaffBracket(&transaction);
        break;
    case 3: {
        templateOf(0, 21);
        templateOf(1, 1);
        templateOf(2, 1);
        // The lower two make one grand staff.
        constexpr std::uint32_t kGroupBits = CStaff::kGrand | CStaff::kGrandBegin | CStaff::kGrandEnd;
        CStaff* upper = m_manager.GetMainStaff(1);
        CStaff* lower = m_manager.GetMainStaff(2);
        // The old group bits are cleared before the new ones are set, so neither staff keeps a
        // begin or end mark from before. The other flags are left as they were.
        upper->ChangeBracketing(&transaction, (upper->GetGroupingFlags() & ~kGroupBits) | CStaff::kGrand |
                                                  CStaff::kGrandBegin);
        lower->ChangeBracketing(&transaction, (lower->GetGroupingFlags() & ~kGroupBits) | CStaff::kGrand |
                                                  CStaff::kGrandEnd);
        break;
    }
    default:
        for (int n = 0; n < main; ++n)
            m_manager.GetMainStaff(n)->ChangeNameAndAbbreviation(&transaction, numbered(IDS_PART_NAME, n + 1),
                                                                 numbered(IDS_PART_ABBREVIATION, n + 1));
        break;
    }
    // Runs after the switch because it overrides it: a tablature staff loses the name it may just
    // have been given and gets a template of its own.
    for (int n = 0; n < main; ++n) {
        CStaff* staff = m_manager.GetMainStaff(n);
        if (!staff->IsTablatureStaff())
            continue;
        staff->ChangeNameAndAbbreviation(&transaction, CString(), CString());
        const CMeasure* first = staff->GetMeasureAt(0);
        // Parameter 4 of the first measure decides: a 6 gives template 9, and any other value, or
        // a staff without measures, gives 13.
        staff->ChangeTemplate(&transaction, first && first->GetParam(4) == 6 ? 9 : 13);
    }
    transaction.End();
}
