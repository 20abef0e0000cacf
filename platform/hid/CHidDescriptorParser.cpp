// Report-descriptor parsing: one pass over the items, with the global state, its Push/Pop stack
// and the open collections kept in fixed arrays, so no input can make it grow without bound.
#include "platform/hid/CHidDescriptorParser.h"

#include <algorithm>

namespace {

// Walks a report descriptor item by item and turns it into CHidCaps. Parse resets the state,
// splits each short item into type, tag and data, and passes main, global and local items to their
// handlers. Global values stay in force until changed or popped, while a usage lasts only until
// the next main item. Input, Output and Feature items add bits to a total per report id and kind,
// which FinishLengths converts to byte lengths after the walk. A failure ends the walk and leaves
// the caps empty.
enum EItemType : std::uint8_t { kMain = 0, kGlobal = 1, kLocal = 2 };

constexpr std::uint8_t kLongItemPrefix = 0xFE;

namespace main_tag {
constexpr std::uint8_t kInput = 0x8, kOutput = 0x9, kCollection = 0xA, kFeature = 0xB,
                       kEndCollection = 0xC;
}
namespace global_tag {
constexpr std::uint8_t kUsagePage = 0x0, kReportSize = 0x7, kReportId = 0x8, kReportCount = 0x9,
                       kPush = 0xA, kPop = 0xB, kLastKnown = 0xB;
}
namespace local_tag {
constexpr std::uint8_t kUsage = 0x0, kUsageMinimum = 0x1;
}

constexpr std::uint8_t kApplicationCollection = 1;

std::uint32_t LittleEndian(const std::uint8_t* data, std::size_t size)
{
    // The lowest byte comes first: 0x34 0x12 gives 0x1234. With size 0 the result is 0, so an item
    // without data reads as zero.
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i)
        value |= static_cast<std::uint32_t>(data[i]) << (8 * i);
    return value;
}

} // namespace

// Makes one parser object usable for several descriptors. The two stacks need no clearing, because
// with their depths at 0 old entries are not read before being overwritten.
void CHidDescriptorParser::Start()
{
    m_error = EHidDescriptorError::None;
    m_errorOffset = 0;
    m_globals = {};
    m_globalDepth = 0;
    m_collectionDepth = 0;
    m_haveApplication = false;
    m_sawReportId = false;
    m_haveUsage = false;
    m_usage = 0;
    m_usageExtended = false;
    for (auto& bits : m_reportBits)
        bits.fill(0);
}

// Returns false so that a caller can record the error and pass on the failure in one statement.
bool CHidDescriptorParser::Fail(EHidDescriptorError error, std::size_t offset)
{
    m_error = error;
    m_errorOffset = offset;
    return false;
}

bool CHidDescriptorParser::Parse(std::span<const std::uint8_t> descriptor, CHidCaps& caps)
{
    Start();
    caps = {};
    bool ok = true;
    if (descriptor.empty())
        ok = Fail(EHidDescriptorError::Empty, 0);

    std::size_t pos = 0;
    while (ok && pos < descriptor.size()) {
        const std::size_t itemOffset = pos;
        const std::uint8_t prefix = descriptor[pos++];
        const std::size_t left = descriptor.size() - pos;
        if (prefix == kLongItemPrefix) {
            // Long items carry no meaning for the capabilities: skip size, tag and data.
            if (left < 2 || left - 2 < descriptor[pos]) {
                ok = Fail(EHidDescriptorError::Truncated, itemOffset);
                break;
            }
            // The byte at pos is the data length, and the 2 covers that byte and the tag. With a
            // length of 3, pos moves on by 5.
            pos += 2 + descriptor[pos];
            continue;
        }
        // The low two bits code 0, 1, 2 or 4 data bytes, the next two the type and the high four
        // the tag. Prefix 0x75 therefore has one data byte, type 1 (global) and tag 7 (report
        // size).
        const std::size_t dataSize = (prefix & 0x3) == 3 ? 4 : (prefix & 0x3);
        if (left < dataSize) {
            ok = Fail(EHidDescriptorError::Truncated, itemOffset);
            break;
        }
        const std::uint32_t data = LittleEndian(&descriptor[pos], dataSize);
        pos += dataSize;
        const std::uint8_t tag = prefix >> 4;
        switch ((prefix >> 2) & 0x3) {
        case kMain: ok = MainItem(tag, data, itemOffset, caps); break;
        case kGlobal: ok = GlobalItem(tag, data, itemOffset); break;
        case kLocal: LocalItem(tag, data, dataSize); break;
        default:
            // Reserved item types are skipped, as the kernel's parser does.
            break;
        }
    }
    // The final checks run only while ok holds, so they cannot replace the error and offset of an
    // earlier failure. What they find has no single item to blame, so the offset is the
    // descriptor's end.
    if (ok && m_collectionDepth != 0)
        ok = Fail(EHidDescriptorError::Unbalanced, descriptor.size());
    if (ok && !m_haveApplication)
        ok = Fail(EHidDescriptorError::NoApplicationCollection, descriptor.size());
    if (!ok) {
        // Drops the collections gathered before the failure, so that a caller never sees half a
        // result.
        caps = {};
        return false;
    }
    FinishLengths(caps);
    return true;
}

bool CHidDescriptorParser::MainItem(std::uint8_t tag, std::uint32_t data, std::size_t offset,
                                    CHidCaps& caps)
{
    bool ok = true;
    switch (tag) {
    case main_tag::kInput: ok = AddReportBits(kInput, offset); break;
    case main_tag::kOutput: ok = AddReportBits(kOutput, offset); break;
    case main_tag::kFeature: ok = AddReportBits(kFeature, offset); break;
    case main_tag::kCollection: {
        // The early returns in this switch skip the clearing of the usage at the end. That does no
        // harm, since the walk stops and Start clears it before the next one.
        if (m_collectionDepth == kMaxCollectionDepth)
            return Fail(EHidDescriptorError::TooDeep, offset);
        // A node index must fit the 16-bit parent field.
        if (caps.linkNodes.size() > 0xFFFF)
            return Fail(EHidDescriptorError::TooManyCollections, offset);
        CHidLinkNode node;
        // An extended usage of 0x000C0001 gives page 0x000C and usage 0x0001. A shorter usage
        // takes the global page in force at the collection, not the one at the usage item.
        node.usagePage =
            static_cast<std::uint16_t>(m_usageExtended ? m_usage >> 16 : m_globals.usagePage);
        node.usage = static_cast<std::uint16_t>(m_usage);
        node.collectionType = static_cast<std::uint8_t>(data);
        node.parent = m_collectionDepth == 0 ? 0 : m_openNodes[m_collectionDepth - 1];
        const auto index = static_cast<std::uint16_t>(caps.linkNodes.size());
        // The index is taken before the node is appended below, so it is the node's final
        // position. Nested collections find it here as their parent.
        m_openNodes[m_collectionDepth++] = index;
        // The depth has already been raised, so 1 means top level. Later application collections
        // get a node but leave the usage in caps alone.
        if (!m_haveApplication && m_collectionDepth == 1 &&
            node.collectionType == kApplicationCollection) {
            m_haveApplication = true;
            caps.usagePage = node.usagePage;
            caps.usage = node.usage;
        }
        caps.linkNodes.push_back(node);
        break;
    }
    case main_tag::kEndCollection:
        if (m_collectionDepth == 0)
            return Fail(EHidDescriptorError::Unbalanced, offset);
        --m_collectionDepth;
        break;
    default:
        // Reserved main tags are skipped, as the kernel's parser does; their locals go too.
        break;
    }
    // Local items describe only the main item that follows them.
    m_haveUsage = false;
    m_usage = 0;
    m_usageExtended = false;
    return ok;
}

bool CHidDescriptorParser::GlobalItem(std::uint8_t tag, std::uint32_t data, std::size_t offset)
{
    switch (tag) {
    case global_tag::kUsagePage: m_globals.usagePage = data; break;
    case global_tag::kReportSize: m_globals.reportSize = data; break;
    case global_tag::kReportCount: m_globals.reportCount = data; break;
    case global_tag::kReportId:
        // The upper limit also keeps the id a valid index into the 256 rows of m_reportBits.
        if (data == 0 || data > 0xFF)
            return Fail(EHidDescriptorError::BadReportId, offset);
        m_globals.reportId = data;
        m_sawReportId = true;
        break;
    case global_tag::kPush:
        if (m_globalDepth == kMaxGlobalStack)
            return Fail(EHidDescriptorError::TooDeep, offset);
        // Push saves a copy and leaves the current values in force.
        m_globalStack[m_globalDepth++] = m_globals;
        break;
    case global_tag::kPop:
        if (m_globalDepth == 0)
            return Fail(EHidDescriptorError::Unbalanced, offset);
        // Pop brings back all four values, the report id included. m_sawReportId is not among them
        // and stays set.
        m_globals = m_globalStack[--m_globalDepth];
        break;
    default:
        // Logical and physical extents, units and exponents do not change any length.
        if (tag > global_tag::kLastKnown)
            return Fail(EHidDescriptorError::UnknownItem, offset);
        break;
    }
    return true;
}

void CHidDescriptorParser::LocalItem(std::uint8_t tag, std::uint32_t data, std::size_t dataSize)
{
    // The first usage wins, and for a range that is its minimum. The separate flag is needed
    // because 0 can be a usage value and so cannot mean "none yet".
    if (m_haveUsage || (tag != local_tag::kUsage && tag != local_tag::kUsageMinimum))
        return;
    m_haveUsage = true;
    m_usage = data;
    // A four-byte usage names its own page in the high half.
    m_usageExtended = dataSize == 4;
}

bool CHidDescriptorParser::AddReportBits(EReportKind kind, std::size_t offset)
{
    // Size and count are arbitrary 32-bit values from the descriptor, so their product needs 64
    // bits.
    const std::uint64_t bits = std::uint64_t{m_globals.reportSize} * m_globals.reportCount;
    // Fields that come before any report id gather in row 0, which no explicit id can share
    // because GlobalItem refuses 0.
    std::uint32_t& total = m_reportBits[m_globals.reportId][kind];
    // The total never exceeds the limit of 131072 bits, so the subtraction cannot wrap and the
    // cast below loses nothing. At a total of 131000, 72 more bits pass and 73 fail.
    if (bits > std::uint64_t{kMaxReportBytes} * 8 - total)
        return Fail(EHidDescriptorError::ReportTooLarge, offset);
    total += static_cast<std::uint32_t>(bits);
    return true;
}

void CHidDescriptorParser::FinishLengths(CHidCaps& caps) const
{
    // Reports with different ids are separate transfers, so the largest counts, not the sum.
    std::uint32_t largestBits[kReportKinds] = {};
    bool present[kReportKinds] = {};
    for (std::size_t id = 0; id < m_reportBits.size(); ++id) {
        for (int kind = 0; kind < kReportKinds; ++kind) {
            largestBits[kind] = std::max(largestBits[kind], m_reportBits[id][kind]);
            present[kind] = present[kind] || m_reportBits[id][kind] != 0;
        }
    }
    const auto length = [&](int kind) -> std::uint16_t {
        // Rounds up to whole bytes and adds the id byte: 63 bits give 8 + 1 = 9. The largest
        // possible value, 16385, fits 16 bits. A kind whose fields add up to no bits counts as
        // absent and gets 0.
        return present[kind] ? static_cast<std::uint16_t>((largestBits[kind] + 7) / 8 + 1) : 0;
    };
    caps.usesReportIds = m_sawReportId;
    caps.inputReportByteLength = length(kInput);
    caps.outputReportByteLength = length(kOutput);
    caps.featureReportByteLength = length(kFeature);
}
