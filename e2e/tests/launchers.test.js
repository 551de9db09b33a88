// Desktop launchers, the session's autostart entry and the support commands through the
// real executable: the files land in the private desktop's own folders and are read back
// apart from the program, as a desktop would read them.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { existsSync, mkdirSync, readFileSync, realpathSync, renameSync, rmSync, writeFileSync, statSync } from 'node:fs'
import { join } from 'node:path'
import { Desktop, VELTO_EXE, note } from '../lib/fixture.js'
import { invoke } from '../lib/page.js'

let desktop
let browser

async function call(cmd, args) {
  const r = await invoke(browser, cmd, args)
  assert.ok(r.ok, `${cmd} failed: ${JSON.stringify(r.error)}`)
  return r.value
}

// The Exec line of a Desktop Entry file, split the way GLib starts it.
async function execArguments(file) {
  const script = [
    'import sys',
    'from gi.repository import Gio, GLib',
    'info = Gio.DesktopAppInfo.new_from_filename(sys.argv[1])',
    'ok, argv = GLib.shell_parse_argv(info.get_commandline())',
    "print('\\0'.join(a.replace('%%', '%') for a in argv), end='')",
  ].join('\n')
  const r = await desktop.run('/usr/bin/python3', ['-c', script, file])
  assert.equal(r.code, 0, r.err)
  return r.out.split('\0')
}

async function validates(file) {
  const r = await desktop.run('sh', ['-c', 'command -v desktop-file-validate'])
  if (r.code !== 0) {
    note('desktop-file-validate is not installed: the entry is not validated')
    return
  }
  const v = await desktop.run('desktop-file-validate', [file])
  assert.equal(v.code, 0, `${v.out}${v.err}\n${readFileSync(file, 'utf8')}`)
}

before(async () => {
  note('before-all hook')
  desktop = new Desktop()
  mkdirSync(join(desktop.home, 'Bureau'))
  mkdirSync(join(desktop.root, 'config'), { recursive: true })
  writeFileSync(join(desktop.root, 'config', 'user-dirs.dirs'), 'XDG_DESKTOP_DIR="$HOME/Bureau"\n')
  await desktop.start()
  browser = await desktop.startVelto()
})

after(async () => {
  note('after-all hook')
  await desktop?.stop()
})

test('a launcher on the desktop starts Velto with exactly the macro id', async () => {
  const id = ` 7c1e "q" $HOME \`id\` 100% 'a' \\ ;|& `
  const result = await call('create_macro_desktop_shortcut', {
    macroId: id,
    macroName: 'Rapport: mensuel',
    showOverlay: true,
    iconColor: '#10B981',
    iconGlyph: 'bolt',
  })
  const file = join(desktop.home, 'Bureau', 'Rapport_ mensuel.desktop')
  assert.deepEqual(result, { path: file })
  assert.ok(statSync(file).mode & 0o100, 'the launcher is executable')
  assert.deepEqual(await execArguments(file), [realpathSync(VELTO_EXE), '--run-macro', id, '--show-overlay'])
  await validates(file)

  const icon = readFileSync(join(desktop.dataDir, 'shortcut-icons', "7c1e _q_ $HOME `id` 100% 'a' _ ;_&.png"))
  assert.deepEqual([...icon.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])
  assert.equal(icon.readUInt32BE(16), 256)
  assert.equal(icon.readUInt32BE(20), 256)
  assert.match(readFileSync(file, 'utf8'), /^Icon=.*shortcut-icons/m)
})

test('a fresh account without its desktop folder gets it made, and launchers that map to one name each keep theirs', async () => {
  renameSync(join(desktop.home, 'Bureau'), join(desktop.home, 'Ailleurs'))
  try {
    const first = await call('create_macro_desktop_shortcut', {
      macroId: 'm-dots',
      macroName: '..',
      showOverlay: false,
    })
    assert.deepEqual(first, { path: join(desktop.home, 'Bureau', 'Velto macro.desktop') })
    const second = await call('create_macro_desktop_shortcut', {
      macroId: 'm-empty',
      macroName: '',
      showOverlay: false,
    })
    assert.deepEqual(second, { path: join(desktop.home, 'Bureau', 'Velto macro (2).desktop') })
    const again = await call('create_macro_desktop_shortcut', { macroId: 'm-dots', macroName: '..', showOverlay: true })
    assert.deepEqual(again, first)
    assert.deepEqual(await execArguments(first.path), [
      realpathSync(VELTO_EXE),
      '--run-macro',
      'm-dots',
      '--show-overlay',
    ])
    assert.deepEqual(await execArguments(second.path), [realpathSync(VELTO_EXE), '--run-macro', 'm-empty'])
    await validates(first.path)
    await validates(second.path)
    const blank = await invoke(browser, 'create_macro_desktop_shortcut', {
      macroId: '  ',
      macroName: 'x',
      showOverlay: false,
    })
    assert.deepEqual(blank, { ok: false, error: 'Macro id is required' })
  } finally {
    rmSync(join(desktop.home, 'Bureau'), { recursive: true, force: true })
    renameSync(join(desktop.home, 'Ailleurs'), join(desktop.home, 'Bureau'))
  }
})

test('a desktop folder that cannot be made is named in the refusal', async () => {
  writeFileSync(join(desktop.home, 'a-file'), 'x')
  writeFileSync(join(desktop.root, 'config', 'user-dirs.dirs'), 'XDG_DESKTOP_DIR="$HOME/a-file/Bureau"\n')
  try {
    const r = await invoke(browser, 'create_macro_desktop_shortcut', {
      macroId: 'm-1',
      macroName: 'x',
      showOverlay: false,
    })
    assert.equal(r.ok, false)
    assert.equal(
      r.error,
      `Desktop directory is unavailable: ${join(desktop.home, 'a-file', 'Bureau')}: Not a directory`,
    )
  } finally {
    writeFileSync(join(desktop.root, 'config', 'user-dirs.dirs'), 'XDG_DESKTOP_DIR="$HOME/Bureau"\n')
  }
})

test('launch at startup is the session autostart entry', async () => {
  const file = join(desktop.root, 'config', 'autostart', 'velto.desktop')
  assert.deepEqual(await call('get_launch_at_startup'), { enabled: false, minimized: false })
  await call('set_launch_at_startup', { enabled: true, minimized: true })
  assert.deepEqual(await call('get_launch_at_startup'), { enabled: true, minimized: true })
  assert.deepEqual(await execArguments(file), [realpathSync(VELTO_EXE), '--minimized'])
  await validates(file)
  await call('set_launch_at_startup', { enabled: true, minimized: false })
  assert.deepEqual(await execArguments(file), [realpathSync(VELTO_EXE)])
  await call('set_launch_at_startup', { enabled: false, minimized: true })
  assert.equal(existsSync(file), false)
  assert.deepEqual(await call('get_launch_at_startup'), { enabled: false, minimized: false })
})

test('the diagnostic report names Linux, WebKitGTK and the display', async () => {
  const report = await call('get_diagnostic_report')
  const lines = report.split('\n')
  assert.match(lines[0], /^Velto \d+\.\d+\.\d+ \((release|debug)\)$/)
  assert.match(lines[1], /^System: Linux \S+ \(\w+\)$/)
  assert.match(lines[2], /^WebKitGTK: 2\.\d+\.\d+$/)
  assert.equal(lines[3], 'Display: 1280x800 at 100%')
  assert.equal(lines[4], `Data folder: ${desktop.dataDir}`)
  assert.match(lines[5], /^Database: \d+\.\d MB$/)
  assert.equal(lines[7], '--- Last log lines ---')
  assert.ok(report.endsWith('\n'))
  assert.ok(!report.includes(desktop.home), report)
})
