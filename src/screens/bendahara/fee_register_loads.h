#pragma once
// The load cycle of the treasurer's read-mostly registers (the fee archive, the low-income
// register, the scholarship list), as their screen frame runs it: while a load runs the loading
// state fills the body and the refresh is off; a failure is the red notice "Gagal memuat: " over
// what the screen keeps or, with nothing shown yet, its reason with "Coba Lagi"; the refresh and
// every master-data notice reload (once more after a running load); the first load once the first
// frame is drawn.
class LoadCycle;

// Sets up the cycle of a register's screen frame, which wires the refresh and the first load.
void followFeeRegisterLoads(LoadCycle* loads);
