// The edition list: one row per title id the consoles announce. Rows are
// grouped by platform and by version inside a platform; the X1 2021 id
// is also the XScarlett 2021 one (one download for both families), and
// lookups take the X1 row.
#include "network/console/title_table.h"

namespace kx {

// Builds the whole list anew at each call and returns it by value. The braces make an initializer
// list, whose elements are const, so the vector copies the rows out of it and T must stay
// copyable. The columns are id, platform, version, label and phones: KXPE16002 reads as PS4, 2016,
// EMEA. A demo has an id and a row of its own, told apart by the word Demo in the label, as with
// KXPE16904; there is no separate flag for it.
std::vector<TitleDatabase::Title> BuildTitleTable() {
  using T = TitleDatabase::Title;
  using C = ConsoleType;
  // The flags are joined with a bitwise or, so one value stands for both Android and Ios. Every
  // row below passes this same constant; an edition for one phone family would need its own value
  // in the last column, since a change here moves all the rows at once. Being constexpr, it also
  // needs the operator of Phones to be usable at compile time.
  constexpr TitleDatabase::Phones kPhones = TitleDatabase::Phones::Android | TitleDatabase::Phones::Ios;
  // Ids are text and are spelled in more than one way: the X1 rows use capital letters, the GGP
  // rows small ones, the PC row dashes. Order matters for 6B582101, the one id that stands in two
  // rows: the X1 row comes before the XScarlett row, so a front-to-back search by id ends at X1,
  // while a search that also compares the platform can still reach the second. The X1 and
  // XScarlett rows of 2022 have different ids, 6B582201 and 6B5822C1, and need no such care.
  return {
      // WIIU
      T("000500006B58A160", C::WIIU, 2016, "AMER", kPhones),
      T("000500006B58A161", C::WIIU, 2016, "EMEA", kPhones),
      T("000500006B58A162", C::WIIU, 2016, "AMER Demo", kPhones),
      T("000500006B58A163", C::WIIU, 2016, "EMEA Demo", kPhones),
      T("000500006B58A170", C::WIIU, 2017, "AMER", kPhones),
      T("000500006B58A171", C::WIIU, 2017, "EMEA", kPhones),
      T("000500006B58A172", C::WIIU, 2017, "EMEA Demo", kPhones),
      T("000500006B58A180", C::WIIU, 2018, "AMER", kPhones),
      T("000500006B58A181", C::WIIU, 2018, "EMEA", kPhones),
      T("000500006B58A182", C::WIIU, 2018, "AMER Demo", kPhones),
      // NX
      T("01006B58C1700000", C::NX, 2017, "AMER", kPhones),
      T("01006B58C1710000", C::NX, 2017, "EMEA", kPhones),
      T("01006B58C1800000", C::NX, 2018, "AMER", kPhones),
      T("01006B58C1810000", C::NX, 2018, "EMEA", kPhones),
      T("01006B58C2000000", C::NX, 2020, "AMER", kPhones),
      T("01006B58C2010000", C::NX, 2020, "EMEA", kPhones),
      T("01006B58C2100000", C::NX, 2021, "AMER", kPhones),
      T("01006B58C2110000", C::NX, 2021, "EMEA Demo", kPhones),
      T("01006B58C2200000", C::NX, 2022, "AMER", kPhones),
      T("01006B58C2210000", C::NX, 2022, "EMEA", kPhones),
      // PS4
      T("KXPA16001", C::PS4, 2016, "AMER", kPhones),
      T("KXPE16002", C::PS4, 2016, "EMEA", kPhones),
      T("KXPJ16003", C::PS4, 2016, "APAC", kPhones),
      T("KXPE16904", C::PS4, 2016, "EMEA Demo", kPhones),
      T("KXPA17001", C::PS4, 2017, "AMER", kPhones),
      T("KXPE17002", C::PS4, 2017, "EMEA", kPhones),
      T("KXPJ17003", C::PS4, 2017, "APAC", kPhones),
      T("KXPA17904", C::PS4, 2017, "AMER Demo", kPhones),
      T("KXPA18001", C::PS4, 2018, "AMER", kPhones),
      T("KXPE18002", C::PS4, 2018, "EMEA", kPhones),
      T("KXPJ18003", C::PS4, 2018, "APAC", kPhones),
      T("KXPE18904", C::PS4, 2018, "EMEA Demo", kPhones),
      T("KXPA19001", C::PS4, 2019, "AMER", kPhones),
      T("KXPE19002", C::PS4, 2019, "EMEA", kPhones),
      T("KXPJ19003", C::PS4, 2019, "APAC", kPhones),
      T("KXPA19904", C::PS4, 2019, "AMER Demo", kPhones),
      T("KXPA20001", C::PS4, 2020, "AMER", kPhones),
      T("KXPE20002", C::PS4, 2020, "EMEA", kPhones),
      T("KXPJ20003", C::PS4, 2020, "APAC", kPhones),
      T("KXPA20904", C::PS4, 2020, "AMER Demo", kPhones),
      T("KXPE20905", C::PS4, 2020, "EMEA Demo", kPhones),
      T("KXPA21001", C::PS4, 2021, "AMER", kPhones),
      T("KXPE21002", C::PS4, 2021, "EMEA", kPhones),
      T("KXPJ21003", C::PS4, 2021, "APAC", kPhones),
      T("KXPE21904", C::PS4, 2021, "EMEA Demo", kPhones),
      T("KXPA22001", C::PS4, 2022, "AMER", kPhones),
      T("KXPE22002", C::PS4, 2022, "EMEA", kPhones),
      T("KXPJ22003", C::PS4, 2022, "APAC", kPhones),
      T("KXPA22904", C::PS4, 2022, "AMER Demo", kPhones),
      // PS5
      T("KXQA21001", C::PS5, 2021, "AMER", kPhones),
      T("KXQE21002", C::PS5, 2021, "EMEA", kPhones),
      T("KXQA22001", C::PS5, 2022, "AMER", kPhones),
      T("KXQE22002", C::PS5, 2022, "EMEA", kPhones),
      // X1
      T("6B581601", C::X1, 2016, "WW", kPhones),
      T("6B581691", C::X1, 2016, "WW Demo", kPhones),
      T("6B581701", C::X1, 2017, "WW", kPhones),
      T("6B581791", C::X1, 2017, "WW Demo", kPhones),
      T("6B581801", C::X1, 2018, "WW", kPhones),
      T("6B581891", C::X1, 2018, "WW Demo", kPhones),
      T("6B581901", C::X1, 2019, "WW", kPhones),
      T("6B581991", C::X1, 2019, "WW Demo", kPhones),
      T("6B582001", C::X1, 2020, "WW", kPhones),
      T("6B5820A2", C::X1, 2020, "APAC", kPhones),
      T("6B582091", C::X1, 2020, "WW Demo", kPhones),
      T("6B582101", C::X1, 2021, "WW", kPhones),
      T("6B582191", C::X1, 2021, "WW Demo", kPhones),
      T("6B582201", C::X1, 2022, "WW", kPhones),
      T("6B582291", C::X1, 2022, "WW Demo", kPhones),
      // XScarlett
      T("6B582101", C::XScarlett, 2021, "WW", kPhones),
      T("6B5822C1", C::XScarlett, 2022, "WW", kPhones),
      // PC
      T("KXPC-2017-WIN", C::PC, 2017, "WW", kPhones),
      // GGP
      T("6b58d2a0c14e4f37a9e1b7c3d5f02020", C::GGP, 2020, "WW", kPhones),
      T("6b58e83f0a6d4b21b4c9f2e1a7d32021", C::GGP, 2021, "WW", kPhones),
      T("6b58f1c97e2a4d08a3b6c5d4e9f12022", C::GGP, 2022, "WW", kPhones),
  };
}

}  // namespace kx
