#pragma once
// Reading a host's tempo list (HostRecords.h): tempo and meter entries in
// blocks joined by link entries, ended by the end tick. The list lives in
// the host's memory and is trusted as memory, not as structure: the walk is
// bounded, so a block linked to itself or a list without end yields a
// truncated list instead of a hang.

#include "plugin/hostlink/HostEvents.h"
#include "plugin/hostlink/HostRecords.h"

#include <cstddef>

namespace ptx {

// Entries and links visited at most; far beyond any real song's changes.
inline constexpr std::size_t kMaxTempoListSteps = 65536;

// [any] Allocates. A null list reads as empty.
HostTempoList readHostTempoList(const PtxTempoEntry* list, std::size_t maxSteps = kMaxTempoListSteps);
// [rt] The same into `into`, whose buffer is reused: no allocation while the
// tempos fit its capacity.
void readHostTempoList(const PtxTempoEntry* list, HostTempoList& into, std::size_t maxSteps = kMaxTempoListSteps);

} // namespace ptx
