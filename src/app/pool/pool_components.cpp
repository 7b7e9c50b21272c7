/*
 * Lets UI templates fill an ObjectPooler's PoolConfigs from a JSON array. One reader serves both
 * callbacks: the first writes into a real pooler and also hands it the template library, the
 * second reads into a throwaway vector, so the JSON goes through the same checks without a pooler.
 */
#include "app/pool/object_pooler.h"
#include "platform/ui/templates/template_library.h"

namespace kx {
namespace {

using LightJSON::JSONPtr;

bool ReadPoolConfigs(const JSONPtr& json, std::vector<PoolConfig>& out, ui::TemplateContext& ctx) {
  if (!json || !json->IsArray()) return ctx.Fail("expected an array of {\"template\", \"size\"} objects");
  // Cleared only once the JSON is known to be an array. Entries read before a failure stay: if the
  // third is bad, `out` holds the first two.
  out.clear();
  for (size_t i = 0; i < json->Elements().size(); ++i) {
    ui::TemplateContext::PathScope index(ctx, std::to_string(i));
    const JSONPtr& entry = json->Elements()[i];
    if (!entry || !entry->IsObject()) return ctx.Fail("expected an object");
    PoolConfig config;
    for (const auto& [key, value] : entry->Children()) {
      // Skipped ahead of the unknown-key check, so "_note" passes where "note" fails.
      if (key.starts_with('_')) continue;
      ui::TemplateContext::PathScope member(ctx, key);
      if (key == "template") {
        if (!ui::ReadValue(value, config.templateName, ctx)) return false;
      } else if (key == "size") {
        if (!ui::ReadValue(value, config.size, ctx)) return false;
        if (config.size < 0) return ctx.Fail("a pool size cannot be negative");
      } else {
        return ctx.Fail("unknown key");
      }
    }
    // Only the template is required; without "size" the entry keeps PoolConfig's own default.
    if (config.templateName.empty()) return ctx.Fail("a pool setting needs a \"template\"");
    out.push_back(std::move(config));
  }
  return true;
}

}  // namespace

void RegisterPoolComponents(ui::ComponentRegistry& registry) {
  registry.Register<ObjectPooler>("ObjectPooler")
      .Custom(
          "PoolConfigs",
          [](ObjectPooler& pooler, const JSONPtr& json, ui::TemplateContext& ctx) {
            // Copies come from the library that built the pooler.
            pooler.library = &ctx.library();
            return ReadPoolConfigs(json, pooler.PoolConfigs, ctx);
          },
          [](const JSONPtr& json, ui::TemplateContext& ctx) {
            std::vector<PoolConfig> scratch;
            return ReadPoolConfigs(json, scratch, ctx);
          });
}

}  // namespace kx
