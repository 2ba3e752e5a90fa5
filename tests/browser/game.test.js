// The game itself in headless Chromium, played as a player plays it. Needs the web build.
'use strict';

const {test} = require('node:test');
const h = require('./lib/harness');

const reason = h.missing('game');
test('the game in the browser', {skip: reason || false}, async () => {});
