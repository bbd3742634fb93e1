/*
 * Holds the two transports' tables of event texts, one 80-byte entry per code from 7000 upward.
 * Each entry is built at compile time from UTF-8 source text into Windows-1252 bytes, so a text
 * that cannot be encoded or does not fit stops the build. copyEventText finds a code in either
 * table by its position and copies the text after the code digits into the caller's buffer.
 * execMacro splits a 32-bit value into its 16-bit halves.
 */
#include "transport/common/EventTexts.h"

#include <cstring>

namespace qz {

namespace {

// Builds an entry from UTF-8 source text; the accented letters used are all in Latin-1, whose
// code points are their Windows-1252 bytes.
consteval EventTextEntry entry(const char* utf8)
{
    // Value-initialized, so every byte past the text stays NUL and the entry is always terminated.
    EventTextEntry e {};
    size_t o = 0;
    // i walks the UTF-8 input and o the output; a two-byte sequence advances i twice and o once.
    for (size_t i = 0; utf8[i] != 0; ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            e.text[o++] = static_cast<char>(c);
        } else if (c == 0xC2 || c == 0xC3) {
            const auto next = static_cast<unsigned char>(utf8[++i]);
            e.text[o++] = static_cast<char>(((c & 0x03) << 6) | (next & 0x3F));
        } else {
            // A throw reached while a consteval call is evaluated makes it no constant expression,
            // so such a text fails to compile rather than at run time.
            throw "text outside Latin-1";
        }
        // Caps the entry at 75 bytes, so indices 75 to 79 stay NUL; after the five-byte code
        // prefix that leaves at most 70 bytes of text.
        if (o >= 76) throw "text too long";
    }
    return e;
}

} // namespace

// An entry's position is its code minus 7000, so the list must stay in code order without gaps. An
// entry holding only the code and blank yields an empty text. This table runs one code further
// than the modem table, to 7107, the check sum error that FrameReceiver posts.
const std::array<EventTextEntry, 108> kNetworkEventTexts = {
    entry("7000 Falha na rede."),
    entry("7001 Quantidade de conexões simultâneas excedida."),
    entry("7002 "),
    entry("7003 "),
    entry("7004 "),
    entry("7005 "),
    entry("7006 "),
    entry("7007 "),
    entry("7008 "),
    entry("7009 "),
    entry("7010 "),
    entry("7011 "),
    entry("7012 "),
    entry("7013 "),
    entry("7014 "),
    entry("7015 "),
    entry("7016 "),
    entry("7017 "),
    entry("7018 "),
    entry("7019 Desconectado (rede)."),
    entry("7020 "),
    entry("7021 "),
    entry("7022 Desconectado (rede)."),
    entry("7023 "),
    entry("7024 "),
    entry("7025 "),
    entry("7026 Conectado (rede)."),
    entry("7027 "),
    entry("7028 "),
    entry("7029 "),
    entry("7030 "),
    entry("7031 "),
    entry("7032 "),
    entry("7033 "),
    entry("7034 "),
    entry("7035 "),
    entry("7036 "),
    entry("7037 "),
    entry("7038 "),
    entry("7039 "),
    entry("7040 "),
    entry("7041 "),
    entry("7042 "),
    entry("7043 "),
    entry("7044 "),
    entry("7045 "),
    entry("7046 "),
    entry("7047 "),
    entry("7048 "),
    entry("7049 "),
    entry("7050 TX-ACK (rede)."),
    entry("7051 RX-ACK (rede)."),
    entry("7052 "),
    entry("7053 "),
    entry("7054 "),
    entry("7055 "),
    entry("7056 TX-Pedido de imagem (rede)."),
    entry("7057 RX-Pedido de imagem (rede)."),
    entry("7058 TX-Envio de imagem (rede)."),
    entry("7059 RX-Envio de imagem (rede)."),
    entry("7060 TX-Identificação da aplicação (rede)."),
    entry("7061 RX-Identificação da aplicação (rede)."),
    entry("7062 TX-Identificação do servidor/estação (rede)."),
    entry("7063 RX-Identificação do servidor/estação (rede)."),
    entry("7064 TX-Mensagem de erro (rede)."),
    entry("7065 RX-Mensagem de erro (rede)."),
    entry("7066 TX-Chat (rede)."),
    entry("7067 RX-Chat (rede)."),
    entry("7068 "),
    entry("7069 TX-Paralizar a transmissão da imagem (rede)."),
    entry("7070 RX-Paralizar a transmissão da imagem (rede)."),
    entry("7071 TX-Pedido de configuração (rede)."),
    entry("7072 RX-Pedido de configuração (rede)."),
    entry("7073 TX-Envio de configuração (rede)."),
    entry("7074 RX-Envio de configuração (rede)."),
    entry("7075 TX-Envio de comando e status de dispositivo (rede)."),
    entry("7076 RX-Envio de comando e status de dispositivo (rede)."),
    entry("7077 TX-Envio de qualidade da imagem (rede)."),
    entry("7078 RX-Envio de qualidade da imagem (rede)."),
    entry("7079 "),
    entry("7080 "),
    entry("7081 "),
    entry("7082 "),
    entry("7083 "),
    entry("7084 "),
    entry("7085 "),
    entry("7086 "),
    entry("7087 "),
    entry("7088 "),
    entry("7089 "),
    entry("7090 "),
    entry("7091 "),
    entry("7092 "),
    entry("7093 "),
    entry("7094 "),
    entry("7095 "),
    entry("7096 "),
    entry("7097 "),
    entry("7098 Transmitindo... (rede)"),
    entry("7099 Recebendo... (rede)"),
    entry("7100 "),
    entry("7101 "),
    entry("7102 "),
    entry("7103 "),
    entry("7104 Versão incompativel. Atualize a sua versão."),
    entry("7105 Configuração esta sendo usada por outro usuário."),
    entry("7106 Não conseguiu ler as configurações."),
    entry("7107 Erro de checksum (rede)."),
};

// Same layout and indexing as the network table, ending at 7106.
const std::array<EventTextEntry, 107> kModemEventTexts = {
    entry("7000 Não há dispositivo instalado."),
    entry("7001 Você possui duas cópias do mesmo driver instalado."),
    entry("7002 Erro de memória."),
    entry("7003 Falha na operação."),
    entry("7004 Versão não suportada pelo sistema."),
    entry("7005 Erro ao requerer a linha."),
    entry("7006 A linha selecionada não suporta VOICE."),
    entry("7007 A linha selecionada não suporta DATAMODEM."),
    entry("7008 A linha selecionada não suporta DISCAGEM."),
    entry("7009 A linha esta sendo usada por outra aplicação."),
    entry("7010 A linha selecionada não suporta discagem parcial."),
    entry("7011 Pausa na discagem."),
    entry("7012 Dispositivo desconhecido."),
    entry("7013 Sinal de linha."),
    entry("7014 Discando..."),
    entry("7015 Discando..."),
    entry("7016 Chamando..."),
    entry("7017 Ocupado."),
    entry("7018 Desconectado."),
    entry("7019 Desconectado (normal)."),
    entry("7020 Desconectado (desconhecido)."),
    entry("7021 Desconectado (ocupado)."),
    entry("7022 Desconectado (sem resposta)."),
    entry("7023 Desconectado (endereço destino inválido)."),
    entry("7024 Desconectado (rede congestionada)."),
    entry("7025 Desconectado (falta sinal de linha)."),
    entry("7026 Conectado."),
    entry("7027 Chamando..."),
    entry("7028 "),
    entry("7029 "),
    entry("7030 "),
    entry("7031 "),
    entry("7032 "),
    entry("7033 "),
    entry("7034 "),
    entry("7035 "),
    entry("7036 "),
    entry("7037 "),
    entry("7038 "),
    entry("7039 "),
    entry("7040 "),
    entry("7041 "),
    entry("7042 "),
    entry("7043 "),
    entry("7044 "),
    entry("7045 "),
    entry("7046 "),
    entry("7047 "),
    entry("7048 "),
    entry("7049 "),
    entry("7050 TX-ACK"),
    entry("7051 RX-ACK"),
    entry("7052 TX-NACK"),
    entry("7053 RX-NACK"),
    entry("7054 TX-ENQ"),
    entry("7055 RX-ENQ"),
    entry("7056 TX-Pedido de imagem."),
    entry("7057 RX-Pedido de imagem."),
    entry("7058 TX-Envio de imagem."),
    entry("7059 RX-Envio de imagem."),
    entry("7060 TX-Identificação da aplicação."),
    entry("7061 RX-Identificação da aplicação."),
    entry("7062 TX-Identificação do servidor/estação."),
    entry("7063 RX-Identificação do servidor/estação."),
    entry("7064 TX-Mensagem de erro."),
    entry("7065 RX-Mensagem de erro."),
    entry("7066 TX-Chat."),
    entry("7067 RX-Chat."),
    entry("7068 Set auto answer."),
    entry("7069 TX-Paralizar a transmissão da imagem."),
    entry("7070 RX-Paralizar a transmissão da imagem."),
    entry("7071 TX-Pedido de configuração."),
    entry("7072 RX-Pedido de configuração."),
    entry("7073 TX-Envio de configuração."),
    entry("7074 RX-Envio de configuração."),
    entry("7075 TX-Envio de comando e status de dispositivo."),
    entry("7076 RX-Envio de comando e status de dispositivo."),
    entry("7077 "),
    entry("7078 "),
    entry("7079 "),
    entry("7080 "),
    entry("7081 "),
    entry("7082 "),
    entry("7083 "),
    entry("7084 "),
    entry("7085 "),
    entry("7086 "),
    entry("7087 "),
    entry("7088 "),
    entry("7089 "),
    entry("7090 "),
    entry("7091 "),
    entry("7092 "),
    entry("7093 "),
    entry("7094 "),
    entry("7095 "),
    entry("7096 "),
    entry("7097 "),
    entry("7098 Transmitindo..."),
    entry("7099 Recebendo..."),
    entry("7100 Erro na transmissão."),
    entry("7101 Transmitiu."),
    entry("7102 Recebeu."),
    entry("7103 Erro na recepção."),
    entry("7104 Versão incompativel. Atualize a sua versão."),
    entry("7105 Configuração esta sendo usada por outro usuário."),
    entry("7106 Não conseguiu ler as configurações."),
};

int16_t copyEventText(std::span<const EventTextEntry> table, int32_t code, char* out)
{
    // Only the low 16 bits count: 72536 (0x11B58) becomes 7000 and finds the first entry. A low
    // half of 32768 or more turns negative here and falls below 7000.
    const auto c = static_cast<int16_t>(code);
    // A null buffer returns 0 like an unknown code; nothing is written in either case.
    if (out == nullptr || c < static_cast<int32_t>(kFirstEventCode)
        || c >= static_cast<int32_t>(kFirstEventCode + table.size()))
        return 0;
    // Skips the four digits and blank. For an entry like "7002 " this points at a NUL, so out gets
    // an empty string and the call still returns 1.
    const char* text = table[c - kFirstEventCode].text + 5;
    // Bounded at 74 so the read stays within the 75 bytes after the prefix; the caller's buffer
    // must take n + 1 bytes.
    const size_t n = strnlen(text, 74);
    std::memcpy(out, text, n);
    out[n] = 0;
    return 1;
}

// Only the low byte of op selects: op 0x100 acts as op 0.
int16_t execMacro(int32_t op, int32_t value)
{
    const auto v = static_cast<uint32_t>(value);
    switch (op & 0xFF) {
    case 0:
        // For 0x12345678 this gives 0x1234; a half of 0x8000 or more comes back negative as int16.
        return static_cast<int16_t>(v >> 16);
    case 1:
        // For 0x12345678 this gives 0x5678; value -1 gives 0xFFFF, returned as -1.
        return static_cast<int16_t>(v & 0xFFFF);
    default:
        return 0;
    }
}

} // namespace qz
