// The lamp pass's time at a third of the size over its time at the full size.
#pragma once
double ddgi_lamp_pass_third_over_full();
