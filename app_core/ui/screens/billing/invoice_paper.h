#pragma once

#include <gtkmm/widget.h>

#include <memory>
#include <string>

#include "core/billing/invoice_paper_rows.h"

namespace zelvo::api {
class ApiInvoice;
}

namespace zelvo::ui {

// One invoice or receipt drawn as a sheet of paper in its own fixed colours, the same in either palette. It fills
// the width it is given and is as tall as its rows need; it keeps nothing but what it was built from.
class InvoicePaper : public Gtk::Widget {
 public:
  // Instants are shown in the local zone of `clock`. A field of the wrong kind throws `api::JsonTypeError`.
  InvoicePaper(const api::ApiInvoice& invoice, const std::string& billedTo, const Clock& clock);
  explicit InvoicePaper(billing::InvoicePaperRows rows);
  ~InvoicePaper() override;

  const billing::InvoicePaperRows& rows() const { return rows_; }

  struct Drawing;

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;
  void on_style_updated() override;

 private:
  const Drawing& drawingFor(int width) const;

  billing::InvoicePaperRows rows_;
  mutable std::unique_ptr<Drawing> drawing_;  // laid out for one width, again when the width changes
};

}  // namespace zelvo::ui
