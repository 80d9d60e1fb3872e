// The DBC file format: reader and writer of CAN databases in DBC text.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "CANdbDatabase.h"
#include "CANdbFileIo.h"

// The value of the token that scanToken returned.
struct CANdbToken {
    // Identifier (1021) or string (1024) text; valid until the next string token.
    std::string_view text;
    // Integer (1022), as a 64-bit value; identifiers and integer fields take its low
    // 32 bits.
    int64_t integer = 0;
    // Floating-point number (1023), and the full value of an integer (1022).
    double number = 0;

    int32_t int32() const { return static_cast<int32_t>(static_cast<uint32_t>(integer)); }
    uint32_t uint32() const { return static_cast<uint32_t>(integer); }
};

class CANdbDBC : public CANdbFileIo {
  public:
    // Token codes of scanToken; other positive codes are punctuation characters.
    static constexpr int kEof = 0;
    static constexpr int kLineBreak = 999;
    static constexpr int kBU = 1000;
    static constexpr int kBO = 1001;
    static constexpr int kSG = 1003;
    static constexpr int kCM = 1004;
    static constexpr int kNS = 1005;
    static constexpr int kBA = 1006;
    static constexpr int kEV = 1007;
    static constexpr int kBA_DEF = 1008;
    static constexpr int kBA_DEF_DEF = 1009;
    static constexpr int kSIG_VALTYPE = 1010;
    static constexpr int kCAT = 1011;
    static constexpr int kENVVAR_DATA = 1012;
    static constexpr int kVAL = 1020;
    static constexpr int kIdentifier = 1021;
    static constexpr int kInteger = 1022;
    static constexpr int kFloat = 1023;
    static constexpr int kString = 1024;

    // Identifiers and strings of a DBC file fit this buffer (strings keep at most
    // 999 characters).
    static constexpr int kTokenBufferSize = 1010;

    explicit CANdbDBC(const char* fileName = nullptr);
    ~CANdbDBC() override;

    // The registry factory: a DBC object without file name.
    static std::unique_ptr<CANdbFileIo> create();

    // Reads the file into an empty database: 0 on success, -1 when there is no file
    // name, the file cannot be opened or a fatal error stopped the read (what was
    // added before stays). Errors collect in errorText, warnings go to the reporter
    // or standard output.
    int read(CANdbDatabase* database) override;
    // Writes the database as DBC text, the whole file or nothing: 0 when all of it
    // was written, -1 when the file could not be written, 1 when an attribute
    // definition of an object kind outside 1 to 5 ended the text early (the file
    // then holds what came before it).
    int write(CANdbDatabase* database) override;

    // A number as the writer puts it: "%.11lg" in the "C" locale, with up to 17
    // significant digits where 11 would not read back as the same value.
    static std::string formatNumber(double value);

    // The tokenizer, valid during a read: returns the code of the next token and
    // its value in *value.
    int scanToken(CANdbToken* value);
    // The code of a record keyword, 0 for any other word.
    static int keywordCode(std::string_view word);

    bool atEndOfFile() const { return eof_; }

  private:
    int next();
    int crossLines(const unsigned char*& position);
    bool take(char c);
    // Whether ok; when not, the message becomes the error (the caller then
    // gives up the record).
    bool expect(bool ok, const char* message);
    int scanNumber();
    int scanString();
    int skipPast(int token, int stop);

    int readMessage(CANdbMessage* message);
    int readSignal(CANdbSignal* signal);
    int readVariable(CANdbVariable* variable);
    int readAttributeDef();
    int readAttributeDefault();
    int readAttributeValue();
    int readComment();
    int readSignalValueType();
    int readVariableData();
    int readValueDescriptions();
    int readNodes();

    int buildText(const CANdbDatabase& database);
    void writeString(const char* text);
    void writeNumber(double value);
    void writeUnsigned(uint32_t value);
    void writeInteger(int32_t value);
    void writeAttributeValue(const CANdbAttributeValue& value);
    void writeAttributeValues(const CANdbAttributeList& list, const std::string& owner);
    void writeValueDescriptions(const CANdbValueDescriptionList& list);
    bool loadFile();
    // Name lookups of the read, answering as the database's find operations do.
    CANdbNode* findNode(std::string_view name) const;
    CANdbAttributeDef* findAttributeDef(std::string_view name) const;
    void addNode(CANdbNode* node);
    void addAttributeDef(CANdbAttributeDef* definition);

    CANdbDatabase* database_ = nullptr;
    bool eof_ = false;
    // The file, read whole and followed by a NUL, and the scan position in it.
    std::unique_ptr<char[]> data_;
    size_t size_ = 0;
    const unsigned char* pos_ = nullptr;
    const unsigned char* end_ = nullptr;
    // The current token's value; string texts live in buffer_.
    CANdbToken token_;
    std::string buffer_;
    // The text being written.
    std::string out_;
    std::unordered_map<std::string_view, CANdbNode*> nodesByName_;
    // The last node lookup: receivers tend to repeat.
    mutable std::string_view lastNodeName_;
    mutable CANdbNode* lastNode_ = nullptr;
    mutable bool lastNodeValid_ = false;
    std::unordered_map<std::string_view, CANdbAttributeDef*> defsByName_;
};
