#include "games/parking/exchange_sort.h"

#include <QtGlobal>

#include <algorithm>
#include <deque>
#include <numeric>
#include <vector>

// How the exchanges treat one group of equal keys x. Pass i of the sort
// carries the entry at i from the end of the list towards i, taking up every
// strictly higher entry it meets and leaving the one it carried in its place;
// what it carries last lands at i. Seen from the group, only three kinds of
// entries matter: "big" (key above x), "member" (key x) and "small" (below);
// and passes 0 to G-1, G being the number of big entries, each put one big
// entry at i. The big positions beyond i always form a run P[lo..hi] of the
// big entries' first positions, in order, because big entries only ever move
// onto big positions or onto i. Pass i then does to the members:
//   - i is a big position: nothing (lo moves up);
//   - a member stands at i: it goes to the highest big position P[hi];
//   - a small entry stands at i: when the highest member stands above P[hi],
//     it goes to P[hi]; else nothing. Either way hi moves down.
// So members above P[hi] form a queue, highest first, and each small pass moves
// its head to its tail at position P[hi]; members below P[hi] have not moved
// and join the tail as hi passes them. From pass G on only members remain, and
// pass i keeps the member standing at i or else takes the highest one.
// Between two moments that change the queue's members (a member reached by the
// passes, or one passed by hi) the passes are counted, not walked; the big
// positions are looked up in a Fenwick tree; the queue is rotated in a treap.

namespace vantuo {
namespace {

constexpr qsizetype kNone = -1;

// Which of the positions 0..n-1 hold big entries (a Fenwick tree of counts).
class BigPositions {
 public:
  explicit BigPositions(qsizetype n) : tree_(static_cast<size_t>(n) + 1, 0), n_(n) {
    while (topStep_ * 2 <= n_) topStep_ *= 2;
  }

  void Mark(qsizetype position) {
    for (qsizetype at = position + 1; at <= n_; at += at & -at) ++tree_[static_cast<size_t>(at)];
  }

  // Big positions below position.
  qsizetype CountBelow(qsizetype position) const {
    qsizetype count = 0;
    for (qsizetype at = position; at > 0; at -= at & -at) count += tree_[static_cast<size_t>(at)];
    return count;
  }

  // P[index]: the position of the big entry with that index, counted from 0.
  qsizetype Big(qsizetype index) const { return Find(index + 1, true); }

  // The position of the count-th (from 1) position that is not big; n when
  // there are fewer.
  qsizetype NotBig(qsizetype count) const { return Find(count, false); }

 private:
  qsizetype Find(qsizetype count, bool big) const {
    qsizetype at = 0;
    for (qsizetype step = n_ > 0 ? topStep_ : 0; step > 0; step /= 2) {
      if (at + step > n_) continue;
      const qsizetype inNode = big ? tree_[static_cast<size_t>(at + step)] : step - tree_[static_cast<size_t>(at + step)];
      if (inNode < count) {
        at += step;
        count -= inNode;
      }
    }
    return at;
  }

  std::vector<qsizetype> tree_;
  qsizetype n_;
  qsizetype topStep_ = 1;
};

// A sequence of members that takes a member at its tail and turns its first
// entries to its tail in O(log n) (a treap ordered by place).
class MemberQueue {
 public:
  qsizetype size() const { return Size(root_); }

  void PushBack(qsizetype member) {
    nodes_.push_back({member, NextPriority(), kNone, kNone, 1});
    root_ = Merge(root_, static_cast<qsizetype>(nodes_.size()) - 1);
  }

  // Moves the first count members to the tail, in their order.
  void Rotate(qsizetype count) {
    const qsizetype total = size();
    if (total == 0 || count % total == 0) return;
    auto [front, back] = Split(root_, count % total);
    root_ = Merge(back, front);
  }

  std::vector<qsizetype> Members() const {
    std::vector<qsizetype> members;
    members.reserve(static_cast<size_t>(size()));
    AppendInOrder(root_, members);
    return members;
  }

 private:
  struct Node {
    qsizetype member;
    quint32 priority;
    qsizetype left;
    qsizetype right;
    qsizetype size;
  };

  quint32 NextPriority() {  // xorshift: any spread of priorities keeps the tree shallow
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    return seed_;
  }
  qsizetype Size(qsizetype node) const { return node == kNone ? 0 : nodes_[static_cast<size_t>(node)].size; }
  Node& At(qsizetype node) { return nodes_[static_cast<size_t>(node)]; }
  void Update(qsizetype node) { At(node).size = 1 + Size(At(node).left) + Size(At(node).right); }

  qsizetype Merge(qsizetype left, qsizetype right) {
    if (left == kNone) return right;
    if (right == kNone) return left;
    if (At(left).priority > At(right).priority) {
      At(left).right = Merge(At(left).right, right);
      Update(left);
      return left;
    }
    At(right).left = Merge(left, At(right).left);
    Update(right);
    return right;
  }

  // The first count members, and the rest.
  std::pair<qsizetype, qsizetype> Split(qsizetype node, qsizetype count) {
    if (node == kNone) return {kNone, kNone};
    if (Size(At(node).left) >= count) {
      const auto [first, rest] = Split(At(node).left, count);
      At(node).left = rest;
      Update(node);
      return {first, node};
    }
    const auto [first, rest] = Split(At(node).right, count - Size(At(node).left) - 1);
    At(node).right = first;
    Update(node);
    return {node, rest};
  }

  void AppendInOrder(qsizetype node, std::vector<qsizetype>& members) const {
    if (node == kNone) return;
    const Node& at = nodes_[static_cast<size_t>(node)];
    AppendInOrder(at.left, members);
    members.push_back(at.member);
    AppendInOrder(at.right, members);
  }

  std::vector<Node> nodes_;
  qsizetype root_ = kNone;
  quint32 seed_ = 2463534242u;
};

// The positions of the queued members, highest first: each either a position
// of its own or a run of big positions P[first], P[first - 1], ...
class QueuePositions {
 public:
  void PushOwn(qsizetype position) { runs_.push_back({position, 1, false}); }
  void PushBig(qsizetype index) { runs_.push_back({index, 1, true}); }

  // count turns of a queue of size members whose heads went to P[hi], P[hi - 1], ...
  void Rotate(qsizetype count, qsizetype size, qsizetype hi) {
    if (size == 0 || count == 0) return;
    if (count >= size) {
      runs_.clear();
      runs_.push_back({hi - count + size, size, true});
      return;
    }
    DropFront(count);
    runs_.push_back({hi, count, true});
  }

  std::vector<qsizetype> Positions(const BigPositions& bigs) const {
    std::vector<qsizetype> positions;
    for (const Run& run : runs_) {
      for (qsizetype k = 0; k < run.count; ++k) positions.push_back(run.big ? bigs.Big(run.first - k) : run.first);
    }
    return positions;
  }

 private:
  struct Run {
    qsizetype first;
    qsizetype count;
    bool big;  // first is an index into the big positions, counting down
  };

  void DropFront(qsizetype count) {
    while (count > 0) {
      Run& front = runs_.front();
      if (front.count <= count) {
        count -= front.count;
        runs_.pop_front();
      } else {
        front.count -= count;
        if (front.big) front.first -= count;
        count = 0;
      }
    }
  }

  std::deque<Run> runs_;
};

// Where the exchanges take one group of equal keys (its members' first
// positions, ascending) that bigCount higher entries precede.
class GroupPlacement {
 public:
  GroupPlacement(const BigPositions& bigs, qsizetype bigCount, std::vector<qsizetype> members)
      : bigs_(bigs), bigCount_(bigCount), hi_(bigCount - 1), members_(std::move(members)),
        unmovedHigh_(static_cast<qsizetype>(members_.size()) - 1) {}

  // The members in the order the sort leaves them.
  std::vector<qsizetype> Order() {
    JoinPassedMembers();
    while (pass_ < bigCount_) {
      const qsizetype stop = NextChange();
      const qsizetype smallPasses = (stop - pass_) - (bigs_.CountBelow(stop) - lo_);
      queuePositions_.Rotate(smallPasses, queue_.size(), hi_);
      queue_.Rotate(smallPasses);
      hi_ -= smallPasses;
      lo_ = bigs_.CountBelow(stop);
      pass_ = stop;
      if (pass_ >= bigCount_) break;
      JoinPassedMembers();
      if (HasUnmoved() && pass_ == Unmoved(unmovedLow_)) MoveReachedMember();
    }
    return TakeRemaining();
  }

 private:
  bool HasUnmoved() const { return unmovedLow_ <= unmovedHigh_; }
  qsizetype Unmoved(qsizetype k) const { return members_[static_cast<size_t>(k)]; }

  // The first pass at which a member is reached, or after which hi passes the
  // highest unmoved member; bigCount_ at the latest.
  qsizetype NextChange() const {
    qsizetype stop = bigCount_;
    if (!HasUnmoved()) return stop;
    stop = std::min(stop, Unmoved(unmovedLow_));
    const qsizetype smallPassesUntilPassed = hi_ - (bigs_.CountBelow(Unmoved(unmovedHigh_)) - 1);
    if (smallPassesUntilPassed > 0) {
      const qsizetype notBigBefore = pass_ - bigs_.CountBelow(pass_);
      stop = std::min(stop, bigs_.NotBig(notBigBefore + smallPassesUntilPassed) + 1);
    }
    return stop;
  }

  // Unmoved members above the highest big position left join the queue's tail.
  void JoinPassedMembers() {
    while (HasUnmoved() && (hi_ < lo_ || Unmoved(unmovedHigh_) > bigs_.Big(hi_))) {
      queue_.PushBack(Unmoved(unmovedHigh_));
      queuePositions_.PushOwn(Unmoved(unmovedHigh_));
      --unmovedHigh_;
    }
  }

  // The member at the current pass goes to the highest big position.
  void MoveReachedMember() {
    queue_.PushBack(Unmoved(unmovedLow_));
    queuePositions_.PushBig(hi_);
    ++unmovedLow_;
    --hi_;
    ++pass_;
    JoinPassedMembers();
  }

  // From pass G on: the member standing at the pass stays, else the highest comes.
  std::vector<qsizetype> TakeRemaining() const {
    std::vector<std::pair<qsizetype, qsizetype>> standing;  // position, member
    const std::vector<qsizetype> queued = queue_.Members();
    const std::vector<qsizetype> positions = queuePositions_.Positions(bigs_);
    for (size_t k = 0; k < queued.size(); ++k) standing.emplace_back(positions[k], queued[k]);
    for (qsizetype k = unmovedLow_; k <= unmovedHigh_; ++k) standing.emplace_back(Unmoved(k), Unmoved(k));
    std::sort(standing.begin(), standing.end());

    std::vector<qsizetype> order;
    order.reserve(standing.size());
    qsizetype pass = pass_;
    for (size_t low = 0, high = standing.size(); low < high; ++pass) {
      if (standing[low].first == pass) {
        order.push_back(standing[low++].second);
      } else {
        order.push_back(standing[--high].second);
      }
    }
    return order;
  }

  const BigPositions& bigs_;
  const qsizetype bigCount_;
  qsizetype pass_ = 0;
  qsizetype lo_ = 0;
  qsizetype hi_;
  const std::vector<qsizetype> members_;  // first positions, ascending
  qsizetype unmovedLow_ = 0;              // members_[unmovedLow_..unmovedHigh_] have not moved
  qsizetype unmovedHigh_;
  MemberQueue queue_;
  QueuePositions queuePositions_;
};

}  // namespace

QVector<qsizetype> ExchangeSortOrder(const QVector<qint64>& keys) {
  const qsizetype n = keys.size();
  std::vector<qsizetype> byKey(static_cast<size_t>(n));
  std::iota(byKey.begin(), byKey.end(), 0);
  std::stable_sort(byKey.begin(), byKey.end(), [&keys](qsizetype a, qsizetype b) { return keys[a] > keys[b]; });

  BigPositions bigs(n);
  QVector<qsizetype> order;
  order.reserve(n);
  for (auto group = byKey.begin(); group != byKey.end();) {
    const auto groupEnd =
        std::find_if(group, byKey.end(), [&](qsizetype index) { return keys[index] != keys[*group]; });
    const qsizetype bigCount = order.size();
    std::vector<qsizetype> members(group, groupEnd);  // ascending: the sort above is stable
    if (members.size() == 1) {
      order.append(members.front());
    } else {
      for (const qsizetype member : GroupPlacement(bigs, bigCount, members).Order()) order.append(member);
    }
    for (const qsizetype member : members) bigs.Mark(member);
    group = groupEnd;
  }
  return order;
}

}  // namespace vantuo
