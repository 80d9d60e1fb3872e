// Base of the external storage handlers: objects that bind a struct type or a
// member to storage outside the script's variables (a CAN message or one of its
// signals). The symbol table only refers to them; the script parser creates,
// links and owns them.
#pragma once

class ScExternalStorageHandler {
  public:
    explicit ScExternalStorageHandler(unsigned number = 0) : number_(number) {}
    virtual ~ScExternalStorageHandler() = default;

    ScExternalStorageHandler(const ScExternalStorageHandler&) = delete;
    ScExternalStorageHandler& operator=(const ScExternalStorageHandler&) = delete;

    // Identifies the handler in symbol-table dumps (" <%u>").
    unsigned number() const { return number_; }
    void setNumber(unsigned number) { number_ = number; }

    // Handlers are kept in one list in creation order.
    ScExternalStorageHandler* next = nullptr;

  private:
    unsigned number_;
};
