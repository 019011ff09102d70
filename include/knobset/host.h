// The C++ host library: a plugin's configuration read through the server's interfaces,
// with every reference owned and every failure thrown as knobset::Error.
//
//   knobset::Apartment com;
//   const auto configuration = knobset::Configuration::load("reverb.xml");
//   for (const knobset::Section& section : configuration.sections())
//       for (const knobset::Param& param : section.params())
//           std::cout << section.name() << ' ' << param.key() << '=' << param.value() << '\n';
#pragma once

#include "host/configuration.h"
#include "host/marshalled.h"
