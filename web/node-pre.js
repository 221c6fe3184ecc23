// The program under node (pexa-node.js): compiled whole and optimised before
// it starts rather than tier by tier while it runs, so that --timedemo times
// the game and not the compiler; and the environment's PEXA_* variables (the
// resource folder, for one) reach the program.
(function () {
  const v8 = require('v8');
  v8.setFlagsFromString('--no-liftoff');
  v8.setFlagsFromString('--no-wasm-lazy-compilation');
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    for (const name of Object.keys(process.env)) {
      if (name.startsWith('PEXA_') || name === 'HOME' || name === 'XDG_CONFIG_HOME') ENV[name] = process.env[name];
    }
  });
})();
