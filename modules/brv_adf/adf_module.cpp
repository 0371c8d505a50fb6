// The ADF module: "adf_indicator" first, then "adf_radio". Both headers
// name the module's one set of lifecycle routines, which forward the
// indicator's root.
#include "adf_module.h"

#include "framework/element_tree.h"
#include "framework/module_exports.h"

s32 receiver_on = 0;

void write_boxed_text(Element* string_element, const char* text) {
    auto* string = element_record<v700::StringElement>(string_element);
    u32 n = 0;
    for (; n < string->char_capacity && text[n] != '\0'; ++n) string->text_buffer[n] = text[n];
    string->text_buffer[n] = '\0';
}


GAUGE_MODULE_LINKAGE(&adf_indicator_header.header, &adf_radio_header.header)
