#pragma once

#include <string>

namespace zelvo::fakecloud {

class FakeCloud;

// The files a seeded conversation carries: a 320 x 200 PNG, a 120 x 80 JPEG and a one-page PDF.
std::string seededPng();
std::string seededJpeg();
std::string seededPdf();

// Gives the account the conversation "Screenshots" whose five messages carry, in order, a PNG ("before.png",
// att_1), a JPEG ("after.jpg", att_2), bytes that are no picture typed "image/png" ("screen.png", att_3), a PDF
// ("report.pdf", att_4) and a PNG whose fetch answers 404 ("old.png", att_5); gives the conversation's id.
std::string seedSupportFiles(FakeCloud& cloud, const std::string& account);

}  // namespace zelvo::fakecloud
