/*
 * The ring turns on each cell's sequence number. A cell whose sequence equals the enqueue position
 * is free for that post. After writing, position + 1 marks it readable at that dequeue position.
 * After reading, position + kCapacity frees it for the post one lap later. Posters compete for
 * positions by compare-and-swap on enqueue_, while only take moves dequeue_.
 */
#include "editor/model/Mailbox.h"

namespace ptx::editor {

Mailbox::Mailbox() noexcept
{
    // Cell i starts at sequence i, so position i on the first lap finds it free.
    for (std::size_t i = 0; i < kCapacity; ++i)
        cells_[i].sequence.store(i, std::memory_order_relaxed);
}

bool Mailbox::post(const Mail& mail) noexcept
{
    std::size_t position = enqueue_.load(std::memory_order_relaxed);
    for (;;) {
        // kCapacity is a power of two, so the mask takes the position modulo the capacity: with
        // 256 cells, position 259 uses cell 3.
        Cell& cell = cells_[position & (kCapacity - 1)];
        const std::size_t sequence = cell.sequence.load(std::memory_order_acquire);
        const auto difference = static_cast<std::ptrdiff_t>(sequence) - static_cast<std::ptrdiff_t>(position);
        if (difference == 0) {
            // When this fails, compare_exchange_weak reloads position and the loop tries the new
            // one.
            if (enqueue_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                cell.mail = mail;
                // The release store pairs with the acquire load in take, so the mail is fully
                // written before the reader sees it.
                cell.sequence.store(position + 1, std::memory_order_release);
                return true;
            }
        } else if (difference < 0) {
            dropped_.fetch_add(1, std::memory_order_relaxed);
            overflowed_.store(true, std::memory_order_release);
            return false;
        } else {
            // Another poster has already claimed this position, so the loop reads the newer one.
            position = enqueue_.load(std::memory_order_relaxed);
        }
    }
}

bool Mailbox::post(MailKind kind, std::int32_t w, std::int64_t l) noexcept
{
    Mail mail;
    mail.kind = kind;
    mail.w = w;
    mail.l = l;
    return post(mail);
}

bool Mailbox::take(Mail& out) noexcept
{
    const std::size_t position = dequeue_.load(std::memory_order_relaxed);
    Cell& cell = cells_[position & (kCapacity - 1)];
    const std::size_t sequence = cell.sequence.load(std::memory_order_acquire);
    if (sequence != position + 1)
        return false; // empty, or a post still being written (the next drain takes it)
    out = cell.mail;
    dequeue_.store(position + 1, std::memory_order_relaxed);
    // Moving the sequence a full lap ahead frees the cell for the post that wraps around to it.
    cell.sequence.store(position + kCapacity, std::memory_order_release);
    return true;
}

} // namespace ptx::editor
