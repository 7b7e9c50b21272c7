/*
 * Builds the meshes of a skewed rectangle and of a gradient frame and compares positions, texture
 * coordinates, colours and triangle indices with values worked out by hand. Static BuildMesh calls
 * fill a VertexHelper directly, while the tests on a live element read mesh(), which also covers
 * rebuilding. The last test covers a click area, whose mesh is empty yet which the raycaster still
 * finds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/ui/ui_fixture.h"
#include "ui/components/click_area.h"
#include "ui/components/inner_gradient.h"
#include "ui/components/skewed_rectangle.h"

namespace kx {
namespace {

using ui::Color;
using ui::Rect;
using ui::Vector2;
using ui::VertexHelper;
using Mapping = SkewedRectangle::MappingType;

class MeshTest : public ui::testing::UiTest {};

// An ASSERT in a void helper returns only from the helper, so a missing vertex is reported and the
// caller carries on.
void ExpectVertex(const VertexHelper& vh, int index, Vector2 position, Vector2 uv) {
  SCOPED_TRACE("vertex " + std::to_string(index));
  ASSERT_LT(index, vh.currentVertCount());
  const ui::Vertex& v = vh.vertices()[static_cast<size_t>(index)];
  EXPECT_NEAR(v.position.x, position.x, 0.01f);
  EXPECT_NEAR(v.position.y, position.y, 0.01f);
  EXPECT_NEAR(v.uv.x, uv.x, 0.0001f);
  EXPECT_NEAR(v.uv.y, uv.y, 0.0001f);
}

TEST_F(MeshTest, SkewedRectangleCorners) {
  // The shift is t times the side across it: 100 * t = 21.26 along x for a horizontal slant, 300 *
  // t = 63.77 along y for a vertical one. Vertices 0 and 2 move, 1 and 3 stay. Straight expects t
  // itself in the moved texture coordinate; Skewed keeps 0 and 1.
  const float t = std::tan(12.0f * 3.14159265f / 180.0f);  // 0.21256
  struct Case {
    const char* label;
    Mapping mapping;
    bool vertical;
    Vector2 p0, uv0, p2, uv2;
  };
  // A 300 x 100 rectangle at (10, 20).
  const Case cases[] = {
      {"horizontal straight", Mapping::Straight, false, {10 + 100 * t, 20}, {t, 0}, {310 - 100 * t, 120}, {1 - t, 1}},
      {"horizontal skewed", Mapping::Skewed, false, {10 + 100 * t, 20}, {0, 0}, {310 - 100 * t, 120}, {1, 1}},
      {"vertical straight", Mapping::Straight, true, {10, 20 + 300 * t}, {0, t}, {310, 120 - 300 * t}, {1, 1 - t}},
      {"vertical skewed", Mapping::Skewed, true, {10, 20 + 300 * t}, {0, 0}, {310, 120 - 300 * t}, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    VertexHelper vh;
    SkewedRectangle::BuildMesh(vh, Rect{10, 20, 300, 100}, Color::white(), 12, c.mapping, c.vertical);
    ASSERT_EQ(vh.currentVertCount(), 4);
    ExpectVertex(vh, 0, c.p0, c.uv0);
    ExpectVertex(vh, 1, {10, 120}, {0, 1});
    ExpectVertex(vh, 2, c.p2, c.uv2);
    ExpectVertex(vh, 3, {310, 20}, {1, 0});
    EXPECT_EQ(vh.indices(), (std::vector<int>{0, 1, 2, 2, 3, 0}));
  }
}

TEST_F(MeshTest, SkewedRectangleOnScreenShiftsCornersByTheSlant) {
  // No angle is set, so the 21.26 below, 100 * tan 12°, also fixes the default at 12 degrees with
  // a horizontal slant.
  auto* shape = Box(root(), "Shape", {0, 0}, {400, 100})->element()->AddComponent<SkewedRectangle>();
  shape->SetColor(Color(1, 0, 0, 1));
  const VertexHelper& mesh = shape->mesh();
  ASSERT_EQ(mesh.currentVertCount(), 4);
  // Local rectangle (-200, -50, 400 x 100): lower-left moves right, upper-right moves left.
  EXPECT_NEAR(mesh.vertices()[0].position.x - (-200.0f), 21.26f, 0.01f);
  EXPECT_NEAR(200.0f - mesh.vertices()[2].position.x, 21.26f, 0.01f);
  for (const ui::Vertex& v : mesh.vertices()) EXPECT_EQ(v.color.r, 1.0f);

  shape->Angle = 0;
  shape->SetVerticesDirty();
  EXPECT_NEAR(shape->mesh().vertices()[0].position.x, -200.0f, 0.01f) << "a changed angle rebuilds";
}

TEST_F(MeshTest, InnerGradientFrame) {
  VertexHelper vh;
  const Color outer(1, 0, 0, 1), inner(0, 0, 1, 0);
  // The last four numbers are the left, right, top and bottom widths: the inner corners span x =
  // 40 to 200 - 20 = 180 and y = 30 to 100 - 10 = 90. Texture coordinates are position over size,
  // so 40 / 200 = 0.2.
  InnerGradient::BuildMesh(vh, Rect{0, 0, 200, 100}, outer, inner, 40, 20, 10, 30);
  ASSERT_EQ(vh.currentVertCount(), 8);
  ExpectVertex(vh, 0, {0, 0}, {0, 0});
  ExpectVertex(vh, 2, {200, 100}, {1, 1});
  ExpectVertex(vh, 4, {40, 30}, {0.2f, 0.3f});
  ExpectVertex(vh, 5, {40, 90}, {0.2f, 0.9f});
  ExpectVertex(vh, 6, {180, 90}, {0.9f, 0.9f});
  ExpectVertex(vh, 7, {180, 30}, {0.9f, 0.3f});
  for (int i = 0; i < 8; ++i) {
    const Color& c = vh.vertices()[static_cast<size_t>(i)].color;
    EXPECT_EQ(c.b, i < 4 ? 0.0f : 1.0f) << i;
  }
  // Two triangles per side, eight in all; none joins inner corners only, so the middle stays open.
  EXPECT_EQ(vh.indices(), (std::vector<int>{0, 4, 7, 7, 3, 0, 3, 7, 6, 6, 2, 3, 2, 6, 5, 5, 1, 2, 1, 5, 4, 4, 0, 1}));
}

TEST_F(MeshTest, InnerGradientOfAnEmptyRectangleHasFiniteTextureCoordinates) {
  VertexHelper vh;
  // With width and height 0, a plain division by the size would give NaN or infinity.
  InnerGradient::BuildMesh(vh, Rect{0, 0, 0, 0}, Color::white(), Color::black(), 40, 40, 40, 40);
  for (const ui::Vertex& v : vh.vertices()) {
    EXPECT_TRUE(std::isfinite(v.uv.x) && std::isfinite(v.uv.y));
  }
}

TEST_F(MeshTest, ClickAreaDrawsNothingButCatchesTouches) {
  auto* area = Box(root(), "Area", {0, 0}, {200, 200})->element()->AddComponent<ClickArea>();
  area->AddVertex({0, 0}, Color::white());  // even given vertices are not drawn
  EXPECT_EQ(area->mesh().currentVertCount(), 0);
  driver.Step();
  EXPECT_EQ(ui::Raycaster::ElementAt({540, 1170}), area->element());
  EXPECT_NE(ui::Raycaster::ElementAt({10, 10}), area->element());
}

}  // namespace
}  // namespace kx
