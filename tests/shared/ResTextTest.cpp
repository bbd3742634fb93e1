#include "shared/ResText.h"

#include <gtest/gtest.h>

namespace {

using qz::Program;
using qz::qzLoadResText;

TEST(ResText, FillsPlaceholders)
{
    EXPECT_EQ(qzLoadResText(Program::Station, 198, { { "|1", "A" }, { "|2", "B" } }), "PÂNICO: (A - B)");
    // The pairs' order does not matter; a placeholder that is not in the text changes nothing.
    EXPECT_EQ(qzLoadResText(Program::Station, 198, { { "|3", "C" }, { "|2", "B" }, { "|1", "A" } }),
        "PÂNICO: (A - B)");
    // Numbers are written in the system's number format.
    EXPECT_EQ(qzLoadResText(Program::Station, 75, { { "|1", 3 }, { "|2", 92.5 } }), "Disco 3 (92,5%)");
    EXPECT_EQ(
        qzLoadResText(Program::Station, 1628, { { "|1", "D" }, { "|2", int16_t(-1) }, { "|3", 100.0 } }),
        "Ativou unidade:D reserva(-1%) alerta(100%)");
}

TEST(ResText, EmptyPairListGivesTheStoredText)
{
    EXPECT_EQ(qzLoadResText(Program::Station, 198), "PÂNICO: (|1 - |2)");
    EXPECT_EQ(qzLoadResText(Program::Station, 198, {}), "PÂNICO: (|1 - |2)");
}

TEST(ResText, ReplacesEveryOccurrence)
{
    const qz::ResPair pairs[] = { { "|1", "x" }, { "|2", "" } };
    EXPECT_EQ(qz::fillPlaceholders("|1 e |1|1, |2fim", pairs), "x e xx, fim");
}

// A value that holds a placeholder is inserted as it stands and not searched again: filling
// "|1" with "|1|1" must end, and a later pair must not reach into an earlier pair's value.
TEST(ResText, InsertedValuesAreNotScannedAgain)
{
    EXPECT_EQ(qzLoadResText(Program::Station, 1641, { { "|1", "|1|1" } }), "ALERTA: |1|1");
    EXPECT_EQ(qzLoadResText(Program::Station, 198, { { "|1", "|2" }, { "|2", "B" } }), "PÂNICO: (|2 - B)");
    const qz::ResPair empty[] = { { "", "loop" } };
    EXPECT_EQ(qz::fillPlaceholders("a|1", empty), "a|1");
}

TEST(ResText, MissingNumbersFail)
{
    for (int n : { 1, 97, 12000, 32767, 99999, -1 })
        EXPECT_FALSE(qzLoadResText(Program::Station, n).has_value()) << n;
    EXPECT_FALSE(qzLoadResText(Program::Viewer, 1012).has_value());
}

// Each program has its own table; texts keep their blanks, and line feeds are written "\n" in the
// station's table file but stored in the viewer's text 506 as the two characters.
TEST(ResText, TablesAsStored)
{
    EXPECT_EQ(qz::resText(Program::Station, 1008), "Painel de controle");
    EXPECT_EQ(qz::resText(Program::Viewer, 1008), "Velocidade máxima");
    EXPECT_EQ(qz::resText(Program::Station, 3), "  Tela  ");
    EXPECT_EQ(qz::resText(Program::Station, 0).value_or("").substr(0, 12), "[0001 a 0499");
    EXPECT_EQ(qz::resText(Program::Station, 11001), "Servidor não existe.");
    EXPECT_EQ(qz::resText(Program::Station, 585),
        "Ajuste a configuração de sua placa de vídeo para:\n\n1024x768 pixels.");
    EXPECT_EQ(
        qz::resText(Program::Viewer, 506), "A pesquisa foi concluida,\\nnão há imagens a serem exibidas");
    EXPECT_EQ(qz::resText(Program::Viewer, 2), "Pasta das imagens");
    EXPECT_EQ(qz::resText(Program::Viewer, 1011), "Fator de aceleração");
}

TEST(ResText, NumberFormat)
{
    EXPECT_EQ(qz::numberText(0.0), "0");
    EXPECT_EQ(qz::numberText(-0.0), "0");
    EXPECT_EQ(qz::numberText(1.5), "1,5");
    EXPECT_EQ(qz::numberText(-1234567.25), "-1234567,25");
    EXPECT_EQ(qz::numberText(0.1), "0,1");
    EXPECT_EQ(qz::numberText(1.0 / 3), "0,333333333333333");
    EXPECT_EQ(qz::numberText(2.5, "."), "2.5");
}

} // namespace
