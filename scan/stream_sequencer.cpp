#include "stream_sequencer.h"

// A TDI pattern or a frame leaves `position` on its own last clock, where
// TMS_EXIT_TO_IDLE then begins: that clock shifts the last level and exits.

void emit_preamble(const WordTable& table, ClockImage& image, std::int32_t& position)
{
    put_tms_pattern(TMS_ANY_TO_RESET, image, position);      // Test-Logic-Reset, held
    put_tms_pattern(TMS_RESET_TO_IDLE, image, position);     // Run-Test/Idle
    put_tms_pattern(TMS_IDLE_TO_SHIFT_IR, image, position);  // Select-DR, Select-IR, Capture-IR, Shift-IR
    put_tdi_pattern(TDI_FIRST_INSTRUCTION, image, position); // Shift-IR, 4 levels
    put_tms_pattern(TMS_EXIT_TO_IDLE, image, position);      // Exit1-IR, Update-IR, Run-Test/Idle
    put_tms_pattern(TMS_IDLE_TO_SHIFT_DR, image, position);  // Select-DR, Capture-DR, Shift-DR
    compose_frame(0, SETUP_FRAME, table, image, position);   // preamble frame: entry 0's setup frame
    put_tms_pattern(TMS_EXIT_TO_IDLE, image, position);      // Exit1-DR, Update-DR, Run-Test/Idle
    put_tms_pattern(TMS_IDLE_TO_SHIFT_IR, image, position);  // Select-DR, Select-IR, Capture-IR, Shift-IR
    put_tdi_pattern(TDI_SECOND_INSTRUCTION, image, position);// Shift-IR, 4 levels
    put_tms_pattern(TMS_EXIT_TO_IDLE, image, position);      // Exit1-IR, Update-IR, Run-Test/Idle
}

void emit_word_cycle(std::int16_t index, const WordTable& table, ClockImage& image,
                     std::int32_t& position)
{
    put_tms_pattern(TMS_IDLE_TO_SHIFT_DR, image, position);     // Select-DR, Capture-DR, Shift-DR
    compose_frame(index, SETUP_FRAME, table, image, position);  // setup frame
    put_tms_pattern(TMS_EXIT_TO_IDLE, image, position);         // Exit1-DR, Update-DR, Run-Test/Idle
    put_tms_pattern(TMS_IDLE_TO_SHIFT_DR, image, position);     // Select-DR, Capture-DR, Shift-DR
    compose_frame(index, STROBE_FRAME, table, image, position); // strobe frame
    put_tms_pattern(TMS_EXIT_TO_IDLE, image, position);         // Exit1-DR, Update-DR, Run-Test/Idle
}

void emit_postamble(std::int16_t index, const WordTable& table, ClockImage& image,
                    std::int32_t& position)
{
    put_tms_pattern(TMS_IDLE_TO_SHIFT_DR, image, position);     // Select-DR, Capture-DR, Shift-DR
    compose_frame(index, SETUP_FRAME, table, image, position);  // closing frame: the last setup frame again
    put_tms_pattern(TMS_EXIT_TO_IDLE, image, position);         // Exit1-DR, Update-DR, Run-Test/Idle
    fill_tms_to_end(image, position);                           // Select-DR, Select-IR, Test-Logic-Reset, held
}

void compose_stream(const WordTable& table, ClockImage& image)
{
    std::int32_t position = 0;
    emit_preamble(table, image, position);
    const int words = count_words(table);
    for (int index = 0; index < words; ++index)
        emit_word_cycle(static_cast<std::int16_t>(index), table, image, position);
    emit_postamble(static_cast<std::int16_t>(words - 1), table, image, position);
}
