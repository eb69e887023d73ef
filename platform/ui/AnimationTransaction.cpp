#include "platform/ui/AnimationTransaction.h"

#include "platform/foundation/RunLoop.h"

#include <stdexcept>
#include <vector>

namespace ui {

namespace {

struct OpenTransaction {
    AnimationTransaction::Completion completion;
    int holds = 0;
    bool committed = false;
};

// The open transactions, innermost last. A committed transaction lives on in the holds and the
// posted completion that refer to it.
std::vector<std::shared_ptr<OpenTransaction>>& openTransactions()
{
    static std::vector<std::shared_ptr<OpenTransaction>> transactions;
    return transactions;
}

// Runs the completion on the next turn of the run loop, once, when nothing holds it any more.
void completeIfDone(const std::shared_ptr<OpenTransaction>& transaction)
{
    if (!transaction->committed || transaction->holds > 0 || !transaction->completion)
        return;
    fnd::RunLoop::main().post([completion = std::exchange(transaction->completion, {})] { completion(); });
}

} // namespace

void AnimationTransaction::begin()
{
    openTransactions().push_back(std::make_shared<OpenTransaction>());
}

void AnimationTransaction::setCompletionBlock(Completion completion)
{
    if (!openTransactions().empty())
        openTransactions().back()->completion = std::move(completion);
}

void AnimationTransaction::commit()
{
    auto& open = openTransactions();
    if (open.empty())
        throw std::logic_error("AnimationTransaction::commit without begin");
    auto transaction = std::move(open.back());
    open.pop_back();
    transaction->committed = true;
    completeIfDone(transaction);
}

bool AnimationTransaction::isOpen()
{
    return !openTransactions().empty();
}

std::shared_ptr<void> AnimationTransaction::holdCurrent()
{
    if (openTransactions().empty())
        return nullptr;
    auto transaction = openTransactions().back();
    ++transaction->holds;
    // The handle's deleter lets go; the transaction stays alive while any handle does.
    return std::shared_ptr<void>(static_cast<void*>(transaction.get()), [transaction](void*) {
        --transaction->holds;
        completeIfDone(transaction);
    });
}

} // namespace ui
