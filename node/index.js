'use strict';
// The addon sits beside this file in the build folder and where it installs.
module.exports = require(process.env.VEDOMIX_NODE_ADDON || './vedomix.node');
