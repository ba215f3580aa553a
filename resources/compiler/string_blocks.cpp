#include "string_blocks.h"

#include <array>

#include "platform/resources.h"

namespace qzrc {

void AddStringBlocks(const std::vector<StringTable>& tables, ResourceSet& resources) {
    using Block = std::array<std::u16string, qz::res::kStringsPerBlock>;
    for (const auto& table : tables) {
        std::map<std::uint16_t, Block> blocks;
        for (const auto& entry : table.entries) {
            // Ids are 16-bit here, so the block id always fits.
            const std::uint16_t blockId = *qz::res::StringBlockId(entry.id);
            blocks[blockId][qz::res::StringBlockEntry(entry.id)] = entry.text;
        }
        for (const auto& [blockId, block] : blocks) {
            resources[{qz::res::RT_STRING, blockId, table.language}] = qz::res::EncodeStringBlock(block);
        }
    }
}

}  // namespace qzrc
