/* The module's own translation unit is empty: every function comes from the
   plug-in's objects, and exports.map decides what the host can see. */
typedef int reelwick_module_exports_unit;
