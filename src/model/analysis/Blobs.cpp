/*
 * Finds groups of stroke pixels (share above zero) that touch by a side or a corner, in three
 * ways. ScanBlobs streams the rectangle row by row. It turns each run of stroke pixels into a
 * union-find node, joins that node with the runs above that it touches, and reports a blob once a
 * row passes without reaching it. BlobPixels floods one blob from a known pixel within given
 * bounds. SplitBlob divides a blob's pixels into a given number of clusters and returns their
 * centres.
 */
#include "model/analysis/Blobs.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numeric>

namespace zelm {
namespace {

// Reading order: an earlier row comes first, and within a row the smaller column.
bool Before(PixelPosition a, PixelPosition b) {
  return a.y < b.y || (a.y == b.y && a.x < b.x);
}

// Weight, sumX and sumY are plain sums, so adding them keeps the union's centroid exact. The
// bounds become the union of both rectangles, and first becomes the earlier of the two first
// pixels.
void Merge(Blob& into, const Blob& from) {
  into.weight += from.weight;
  into.sumX += from.sumX;
  into.sumY += from.sumY;
  into.bounds.left = std::min(into.bounds.left, from.bounds.left);
  into.bounds.top = std::min(into.bounds.top, from.bounds.top);
  into.bounds.right = std::max(into.bounds.right, from.bounds.right);
  into.bounds.bottom = std::max(into.bounds.bottom, from.bounds.bottom);
  if (Before(from.first, into.first)) into.first = from.first;
  into.holdsMark = into.holdsMark || from.holdsMark;
}

/// The blobs being scanned, joined as rows show that they touch (union-find), their slots used
/// again once a blob is complete.
class BlobForest {
 public:
  // A slot freed by a finished blob is reused before the vector grows, so the node count tracks
  // the blobs open at once. A new node is its own parent with seenRow -1, so a reused slot keeps
  // no row mark from its earlier blob.
  int make(const Blob& blob) {
    int id;
    if (!m_free.empty()) {
      id = m_free.back();
      m_free.pop_back();
    } else {
      id = static_cast<int>(m_nodes.size());
      m_nodes.emplace_back();
    }
    m_nodes[static_cast<std::size_t>(id)] = {id, -1, blob};
    return id;
  }
  // Path halving: each visited node is pointed at its grandparent, which shortens later searches.
  int root(int id) {
    while (node(id).parent != id) {
      node(id).parent = node(node(id).parent).parent;
      id = node(id).parent;
    }
    return id;
  }
  int join(int a, int b) {
    a = root(a);
    b = root(b);
    if (a == b) return a;
    // Of the two roots, the one whose blob starts earlier in reading order survives, and the
    // other's totals are merged into it.
    if (Before(node(b).blob.first, node(a).blob.first)) std::swap(a, b);
    node(b).parent = a;
    Merge(node(a).blob, node(b).blob);
    return a;
  }
  Blob& blob(int id) { return node(id).blob; }
  bool isRoot(int id) { return node(id).parent == id; }
  void markSeen(int id, std::int32_t row) { node(id).seenRow = row; }
  bool seenIn(int id, std::int32_t row) { return node(id).seenRow == row; }
  void release(int id) { m_free.push_back(id); }

 private:
  struct Node {
    int parent = 0;
    std::int32_t seenRow = -1;
    Blob blob;
  };
  Node& node(int id) { return m_nodes[static_cast<std::size_t>(id)]; }
  std::vector<Node> m_nodes;
  std::vector<int> m_free;
};

// One run of stroke pixels within a row, with the forest id of the blob it belongs to.
struct RowRun {
  std::int32_t left = 0, right = 0;  ///< columns left .. right - 1
  int blob = 0;
};

}  // namespace

void ScanBlobs(const PixelSource& source, PixelRect area, const StrokeShare& share,
               std::optional<PixelPosition> mark, const std::function<void(const Blob&)>& found) {
  if (area.empty()) return;
  BlobForest forest;
  std::vector<int> live, stillLive;
  std::vector<RowRun> previous, current;
  std::vector<Color> colors(static_cast<std::size_t>(area.width()));
  std::vector<float> shares(colors.size());
  for (std::int32_t y = area.top; y < area.bottom; ++y) {
    source.readRow(y, area.left, colors);
    for (std::size_t i = 0; i < colors.size(); ++i)
      shares[i] = share(colors[i]);
    current.clear();
    std::size_t touching = 0;  // the first run above that may touch the present run
    for (std::int32_t x = area.left; x < area.right;) {
      if (shares[static_cast<std::size_t>(x - area.left)] <= 0.0f) {
        ++x;
        continue;
      }
      Blob blob;
      blob.first = {x, y};
      RowRun run{x, x, 0};
      for (; x < area.right && shares[static_cast<std::size_t>(x - area.left)] > 0.0f; ++x) {
        const double s = shares[static_cast<std::size_t>(x - area.left)];
        blob.weight += s;
        blob.sumX += s * x;
      }
      run.right = x;
      // Every pixel of the run lies in row y, so its share-weighted sum of rows is just the weight
      // times y.
      blob.sumY = blob.weight * y;
      blob.bounds = {run.left, y, run.right, y + 1};
      blob.holdsMark = mark && mark->y == y && mark->x >= run.left && mark->x < run.right;
      run.blob = forest.make(blob);
      live.push_back(run.blob);
      // Runs of the row above touch this one when they reach its columns or a diagonal
      // neighbour of its ends.
      while (touching < previous.size() && previous[touching].right < run.left)
        ++touching;
      // Runs above are in column order, so the loop stops at the first one that starts past
      // run.right. Because right is exclusive, a run above that ends at run.left, or starts at
      // run.right, still joins: those are the diagonal neighbours. touching is not advanced past
      // the runs joined here, because the next run of this row may touch the same one.
      for (std::size_t k = touching; k < previous.size() && previous[k].left <= run.right; ++k)
        run.blob = forest.join(run.blob, previous[k].blob);
      current.push_back(run);
    }
    // Each run's id is replaced by its root, and the root is stamped with this row. The next row
    // then joins against roots, and the sweep below can tell which blobs this row reached.
    for (RowRun& run : current) {
      run.blob = forest.root(run.blob);
      forest.markSeen(run.blob, y);
    }
    // A blob that no run of this row reaches is complete; joined-in slots are free.
    stillLive.clear();
    // Every id in live is either kept or released. After each row, live therefore holds only
    // roots, one for each blob still open. A root this row did not reach can no longer grow, so it
    // is reported. A non-root was merged into another blob, so only its slot is freed.
    for (const int id : live) {
      if (forest.isRoot(id) && forest.seenIn(id, y)) {
        stillLive.push_back(id);
        continue;
      }
      if (forest.isRoot(id)) found(forest.blob(id));
      forest.release(id);
    }
    // Swapping reuses the vectors' storage for the next row.
    std::swap(live, stillLive);
    std::swap(previous, current);
  }
  // Blobs still open after the last row reach the area's bottom edge and are reported here.
  for (const int id : live)
    found(forest.blob(id));
}

std::vector<BlobPixel> BlobPixels(const PixelSource& source, PixelRect bounds, PixelPosition first,
                                  const StrokeShare& share) {
  const ShareWindow window = ReadShares(source, bounds, share);
  std::vector<BlobPixel> pixels;
  // The result is empty when the start pixel lies outside the bounds or holds no share, so the
  // fill never begins on a non-stroke pixel.
  if (!bounds.contains(first.x, first.y) || window.at(first.x, first.y) <= 0.0f) return pixels;
  std::vector<std::uint8_t> taken(window.shares.size(), 0);
  // Gives the row-major offset within bounds. This is the layout ReadShares fills, so taken and
  // window.shares use the same index.
  const auto index = [&](std::int32_t x, std::int32_t y) {
    return static_cast<std::size_t>(y - bounds.top) * static_cast<std::size_t>(bounds.width()) +
           static_cast<std::size_t>(x - bounds.left);
  };
  std::vector<PixelPosition> pending{first};
  // A pixel is marked when it is pushed, not when it is popped, so each pixel enters the stack at
  // most once. Pixels come out in depth-first order, not reading order.
  taken[index(first.x, first.y)] = 1;
  while (!pending.empty()) {
    const PixelPosition p = pending.back();
    pending.pop_back();
    pixels.push_back({p.x, p.y, window.at(p.x, p.y)});
    // Visits the eight neighbours and the pixel itself; the pixel itself is already taken and so
    // is skipped.
    for (std::int32_t dy = -1; dy <= 1; ++dy) {
      for (std::int32_t dx = -1; dx <= 1; ++dx) {
        const std::int32_t x = p.x + dx, y = p.y + dy;
        if (!bounds.contains(x, y) || taken[index(x, y)] || window.at(x, y) <= 0.0f) continue;
        taken[index(x, y)] = 1;
        pending.push_back({x, y});
      }
    }
  }
  return pixels;
}

std::vector<PicturePoint> SplitBlob(std::span<const BlobPixel> pixels, int count) {
  double weight = 0.0, mx = 0.0, my = 0.0;
  for (const BlobPixel& p : pixels) {
    weight += p.share;
    mx += p.share * p.x;
    my += p.share * p.y;
  }
  // No pixels, or no total share, gives no centre at all.
  if (pixels.empty() || weight <= 0.0) return {};
  mx /= weight;
  my /= weight;
  // For a single group, or too few pixels to give each group one, the result is just the blob's
  // centroid.
  if (count <= 1 || pixels.size() < static_cast<std::size_t>(count)) return {{mx, my}};

  // The longest direction: the principal axis of the pixels' spread.
  double sxx = 0.0, syy = 0.0, sxy = 0.0;
  for (const BlobPixel& p : pixels) {
    sxx += p.share * (p.x - mx) * (p.x - mx);
    syy += p.share * (p.y - my) * (p.y - my);
    sxy += p.share * (p.x - mx) * (p.y - my);
  }
  // Computes the angle of the major axis of the share-weighted covariance. Sorting by each pixel's
  // projection onto that axis lines the pixels up along the blob. stable_sort keeps pixels with
  // equal projections in input order.
  const double angle = 0.5 * std::atan2(2.0 * sxy, sxx - syy);
  const double ax = std::cos(angle), ay = std::sin(angle);
  std::vector<std::size_t> order(pixels.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  const auto along = [&](std::size_t i) {
    return (pixels[i].x - mx) * ax + (pixels[i].y - my) * ay;
  };
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return along(a) < along(b); });

  const auto groups = static_cast<std::size_t>(count);
  std::vector<int> group(pixels.size(), 0);
  double before = 0.0;
  for (const std::size_t i : order) {
    // Each pixel goes to the equal-weight slice that holds the midpoint of its share in the
    // running total. Example: four pixels of share 1 with count 2 give midpoints 0.125, 0.375,
    // 0.625 and 0.875, and so groups 0, 0, 1 and 1. The min keeps the index below count.
    const double middle = (before + 0.5 * pixels[i].share) / weight;
    group[i] = std::min(count - 1, static_cast<int>(middle * count));
    before += pixels[i].share;
  }
  std::vector<PicturePoint> centres(groups);
  const auto centresOfGroups = [&] {
    std::vector<double> w(groups, 0.0), sx(groups, 0.0), sy(groups, 0.0);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      const auto g = static_cast<std::size_t>(group[i]);
      w[g] += pixels[i].share;
      sx[g] += pixels[i].share * pixels[i].x;
      sy[g] += pixels[i].share * pixels[i].y;
    }
    for (std::size_t g = 0; g < groups; ++g) {
      // A group left with no weight keeps the centre it had before.
      if (w[g] > 0.0) centres[g] = {sx[g] / w[g], sy[g] / w[g]};
    }
  };
  centresOfGroups();
  // Moves each pixel to its nearest centre by squared distance, with ties going to the lowest
  // group, then recomputes the centres. Stops when no pixel changes group, or after 50 rounds.
  for (int iteration = 0; iteration < 50; ++iteration) {
    bool moved = false;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      int nearest = group[i];
      double best = std::numeric_limits<double>::infinity();
      for (std::size_t g = 0; g < groups; ++g) {
        const double dx = pixels[i].x - centres[g].x, dy = pixels[i].y - centres[g].y;
        const double d = dx * dx + dy * dy;
        if (d < best) {
          best = d;
          nearest = static_cast<int>(g);
        }
      }
      moved = moved || nearest != group[i];
      group[i] = nearest;
    }
    if (!moved) break;
    centresOfGroups();
  }
  // The centres are ordered by x and then y, so the result runs left to right whatever the group
  // numbers were.
  std::sort(centres.begin(), centres.end(),
            [](PicturePoint a, PicturePoint b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  return centres;
}

}  // namespace zelm
