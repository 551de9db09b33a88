// A PulseAudio server of the private desktop's own, with one null sink, so that volume
// and mute actions change nothing on the machine and pactl can read them back
// independently of the program. The system bus is pointed at nothing as well, so no
// action can reach the machine's login manager.
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { mkdirSync } from 'node:fs'
import { waitFor } from './fixture.js'

// Sets the environment every program of the desktop reads (the executable included), then
// starts the desktop and the server: call it instead of desktop.start().
export async function startDesktopWithPulseAudio(desktop) {
  const socket = join(desktop.root, 'pulse.sock')
  for (const d of ['pulse-runtime', 'pulse-state']) mkdirSync(join(desktop.root, d), { mode: 0o700 })
  process.env.PULSE_SERVER = `unix:${socket}`
  process.env.PULSE_RUNTIME_PATH = join(desktop.root, 'pulse-runtime')
  process.env.PULSE_STATE_PATH = join(desktop.root, 'pulse-state')
  process.env.DBUS_SYSTEM_BUS_ADDRESS = `unix:path=${join(desktop.root, 'no-system-bus')}`
  await desktop.start()
  desktop.child('pulseaudio', 'pulseaudio', [
    '-n',
    '--daemonize=no',
    '--system=no',
    '--use-pid-file=no',
    '--exit-idle-time=-1',
    '--realtime=no',
    '--high-priority=no',
    '-L',
    'module-null-sink sink_name=velto_test',
    '-L',
    `module-native-protocol-unix auth-anonymous=1 socket=${socket}`,
  ])
  await waitFor(async () => (await desktop.run('pactl', ['info'])).code === 0, {
    what: 'the PulseAudio server',
    timeout: 20000,
  })
}

export async function pactl(desktop, ...args) {
  const r = await desktop.run('pactl', args)
  assert.equal(r.code, 0, r.err)
  return r.out
}

// The default sink's volume, in percent.
export async function sinkPercent(desktop) {
  const out = await pactl(desktop, 'get-sink-volume', '@DEFAULT_SINK@')
  return Number(/\/\s*(\d+)%/.exec(out)[1])
}
