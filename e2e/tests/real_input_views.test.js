// Velto used by hand on a 1920 × 1080 screen, its window maximised: every gesture is real
// X input at the element's place on the screen. The name of a new macro, Home following
// runs while shown, the launch editor's file chooser, and the colours of a select's list.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { note, waitFor } from '../lib/fixture.js'
import { actionRow, storeMacro } from '../lib/macros.js'
import { join } from 'node:path'
import { readFileSync } from 'node:fs'
import { decodePng, PREFIX } from '../lib/png.js'
import { answerFileDialog, clientWindowByTitle } from '../lib/x11.js'
import { windowGeometry } from '../lib/input.js'

import { editorTools } from '../lib/editor.js'
import { largeScreenVelto } from '../lib/large_screen.js'
const s = largeScreenVelto({ tour: false })
const { count, texts, clickOk, user, goToMacros, pressUntil } = s.tools
const { showLibrary, editorWith } = editorTools(s.tools)
const { call, shot, pathIs } = s

test('Create names the new macro after the stored macros, not after what the page had shown', async () => {
  await goToMacros()
  await showLibrary()
  const names = async () => (await call('get_all_macros', {})).map((m) => m.name)
  // The next free name, stored while the page shows the library, by another part of the program.
  const taken = new Set(await names())
  let n = 1
  while (taken.has(`Nouvelle macro ${n}`)) n++
  await storeMacro(s.browser, 'aaaaaaaa-0000-4000-8000-000000000261', `Nouvelle macro ${n}`, [])
  const before = await names()
  await clickOk('[data-library-create]')
  const created = await waitFor(
    async () => {
      const now = await names()
      return now.length > before.length ? now.filter((name) => name.startsWith('Nouvelle macro')) : null
    },
    { what: 'the new macro stored', timeout: 20000 },
  )
  assert.equal(new Set(created).size, created.length, `two macros share a name: ${JSON.stringify(created)}`)
})

test('Home shows a run in its recent history and the macro in its recent files while it is shown', async () => {
  const id = 'aaaaaaaa-0000-4000-8000-000000000271'
  await pressUntil('ctrl+1', () => pathIs('/'), 'the Home view')
  await waitFor(() => count('.home-view .panel.history'), { what: 'the recent history panel' })
  // Recent files lists the macros opened once: this one was opened earlier, by another
  // window of the program, while Home is shown.
  await storeMacro(
    s.browser,
    id,
    'Vu depuis l’accueil',
    [actionRow('aaaaaaaa-0000-4000-8000-0000000002a1', id, 0, 'wait', { duration: 1 })],
    {
      last_opened: Date.now(),
    },
  )
  const runs = () => count('.home-view .panel.history [data-run]')
  const before = await runs()
  // A run that the page did not start, as a hot key or the scheduler starts one.
  await call('execute_macro_by_id_async', { macroId: id })
  const seen = await waitFor(async () => (await runs()) > before, {
    what: 'the run in Home’s recent history',
    timeout: 15000,
  })
    .then(() => true)
    .catch(() => false)
  if (!seen) await shot('home-not-refreshed')
  assert.ok(seen, 'Home did not show the run while it was shown')
  await waitFor(
    async () => (await texts('.home-view .panel.recent-files .recent-file-row .name')).includes('Vu depuis l’accueil'),
    {
      what: 'the macro named in the recent files',
      timeout: 15000,
    },
  )
})

// The words in a window's bottom-right corner (where the toolkit's file chooser has its
// filter button, above Cancel and Open), read from its picture on the screen by OCR; the
// picture is doubled first, as the toolkit's small type reads badly at its own size.
async function cornerWordsOf(id) {
  const picture = join(s.desktop.root, `window-${id}.png`)
  const taken = await s.desktop.run('import', ['-window', String(id), picture])
  assert.equal(taken.code, 0, `import: ${taken.err}`)
  const cut = await s.desktop.run('/usr/bin/convert', [
    picture,
    '-gravity',
    'SouthEast',
    '-crop',
    '20%x12%+0+0',
    '+repage',
    '-resize',
    '200%',
    picture,
  ])
  assert.equal(cut.code, 0, `convert: ${cut.err}`)
  // One thread: on a busy machine the OCR's own threads wait on each other for minutes.
  const read = await s.desktop.run('env', ['OMP_THREAD_LIMIT=1', 'tesseract', picture, 'stdout', '--psm', '6'], {
    timeout: 60000,
  })
  assert.equal(read.code, 0, `tesseract: ${read.err}`)
  return read.out.replace(/\s+/g, ' ')
}

// The page's calls go through a transport the shell froze, so the test sees the request
// where the user does: the toolkit's file chooser on the screen, its filter named in it.
test("the launch editor's Parcourir offers every file first, and the chosen program lands in the field", async () => {
  // The editor opens on the running programs; the user turns to choosing a file.
  await editorWith('keyboard-shortcuts', 'launch-app', '.application-launch-editor .option-card[data-value="browse"]')
  await clickOk('.application-launch-editor .option-card[data-value="browse"]')
  await waitFor(() => count('.browse-button'), { what: 'the Parcourir button' })
  await clickOk('.browse-button')
  const title = 'Sélectionner un exécutable'
  const chooser = await waitFor(() => clientWindowByTitle(s.desktop, title), {
    what: `the file chooser "${title}" on the screen`,
    timeout: 20000,
  })
  // The filter in force shows in the chooser's filter button: every file, not the Windows
  // programs' extensions, which would hide what /usr/bin holds.
  const words = await waitFor(
    async () => {
      const seen = await cornerWordsOf(chooser)
      return /All Files/.test(seen) ? seen : null
    },
    { what: 'the chooser to name its filter', timeout: 30000, interval: 500 },
  ).catch(async () => cornerWordsOf(chooser))
  assert.match(words, /All Files/, `the chooser does not name "All Files": ${words}`)
  assert.doesNotMatch(words, /Executables/, `the chooser starts on "Executables": ${words}`)
  await answerFileDialog(s.desktop, title, '/usr/bin/env')
  // The first key typed may be lost while the chooser opens its location field for the
  // "/" (it then names a folder that is not there, in a message box): the user closes the
  // box and types the path again into the location field, which stands open by then.
  // Each try is given time to be taken: keys typed while the chooser closes on the last
  // one would land in the editor's own field.
  const field = () => s.browser.execute(() => document.querySelector('.path-field')?.value ?? null)
  let lastTry = Date.now()
  await waitFor(
    async () => {
      if ((await field())?.includes('env')) return true
      const open = await clientWindowByTitle(s.desktop, title)
      if (!open || Date.now() - lastTry < 4000) return false
      lastTry = Date.now()
      const active = (await s.desktop.run('xdotool', ['getactivewindow'])).out.trim()
      if (Number(active) !== Number(open)) {
        // A message box of the chooser's takes the Enter that closes it. Velto's own window
        // does not: an Enter there would press the focused Parcourir again, and the second
        // request would end the chooser's; the user brings the chooser back to the front.
        if (!Number(active) || Number(active) === Number(await user().window()))
          await s.desktop.run('xdotool', ['windowactivate', '--sync', String(open)])
        else await s.desktop.run('xdotool', ['key', 'Return'])
        return false
      }
      await s.desktop.run('xdotool', ['key', 'ctrl+l', 'ctrl+a'])
      await s.desktop.run('xdotool', ['type', '--delay', '15', '/usr/bin/env'])
      // Open, in the chooser's bottom-right corner: the location's completion list may
      // take an Enter for itself. When that list has opened under the typing, it holds
      // the pointer and the first click only closes it, as it would for the user, who
      // clicks Open again. A chooser that has closed meanwhile is not clicked through:
      // the click would land on the editor under it.
      const g = await windowGeometry(s.desktop, open)
      for (let click = 0; click < 2; click++) {
        if (!(await clientWindowByTitle(s.desktop, title))) return false
        await s.desktop.run('xdotool', [
          'mousemove',
          String(g.x + g.width - 50),
          String(g.y + g.height - 29),
          'click',
          '1',
        ])
        await new Promise((r) => setTimeout(r, 1000))
      }
      return false
    },
    { what: 'the program in the field', interval: 1500, timeout: 30000, detail: () => '' },
  ).catch(async (e) => {
    await shot('parcourir-field')
    const held = await field()
    // A chooser left open holds the keyboard: the next test's keys would go to it.
    const open = await clientWindowByTitle(s.desktop, title)
    if (open) {
      await s.desktop.run('xdotool', ['windowactivate', '--sync', String(open)])
      await s.desktop.run('xdotool', ['key', 'Escape', 'Escape'])
    }
    throw new Error(`${e.message} (the field holds ${JSON.stringify(held)})`)
  })
})

// The windows drawn on the screen right now, from the root's children: id and geometry.
async function mappedTopWindows() {
  const tree = await s.desktop.run('xwininfo', ['-root', '-children'])
  assert.equal(tree.code, 0, `xwininfo -root -children: ${tree.err}`)
  return [...tree.out.matchAll(/^\s+(0x[0-9a-f]+) .*?\s(\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s/gm)].map((m) => m[1])
}

// The mean luminance (0 to 255) of a rectangle of the screen, 4 pixels in from its edges,
// from a picture of the whole screen as another program would take it.
async function screenLuminance({ x, y, width, height }) {
  const picture = join(s.desktop.root, `screen-${Date.now()}.png`)
  const taken = await s.desktop.run('import', ['-window', 'root', `PNG24:${picture}`], { timeout: 60000 })
  assert.equal(taken.code, 0, `import: ${taken.err}`)
  const png = decodePng(PREFIX + readFileSync(picture).toString('base64'))
  let sum = 0
  let n = 0
  for (let py = Math.max(0, y + 4); py < Math.min(png.height, y + height - 4); py++) {
    for (let px = Math.max(0, x + 4); px < Math.min(png.width, x + width - 4); px++) {
      const [r, g, b] = png.at(px, py)
      sum += 0.2126 * r + 0.7152 * g + 0.0722 * b
      n++
    }
  }
  assert.ok(n > 0, `no pixel inside ${JSON.stringify({ x, y, width, height })}`)
  return sum / n
}

// A select's list is a window of the toolkit's own, drawn by the shell, not by the page: it
// must follow the page's scheme (dark for the dark and slate themes), and light back.
test("the list of a Settings select is drawn in the page's scheme, dark then light", async () => {
  // The text size select of the Interface section, where the theme is chosen too.
  const select = '.sv-select[aria-label]'
  const listLuminance = async () => {
    const before = new Set(await mappedTopWindows())
    await user().click({ selector: select })
    const popup = await waitFor(
      async () => {
        let largest = null
        for (const id of await mappedTopWindows()) {
          if (before.has(id)) continue
          const g = await windowGeometry(s.desktop, id)
          if (
            g.viewable &&
            g.width > 20 &&
            g.height > 20 &&
            (!largest || g.width * g.height > largest.width * largest.height)
          )
            largest = g
        }
        return largest
      },
      { what: "the select's list on the screen" },
    )
    // The list is drawn once the window is there; its colours are those of a few frames later.
    const seen = await screenLuminance(popup)
    await user().key('Escape')
    await waitFor(async () => !(await mappedTopWindows()).some((id) => !before.has(id)), {
      what: "the select's list to close",
    })
    return seen
  }
  const chooseTheme = async (theme) => {
    await clickOk(`.sv-choice[aria-pressed][data-theme-choice="${theme}"]`)
    await waitFor(() => s.browser.execute((t) => document.documentElement.dataset.theme === t, theme), {
      what: `the ${theme} theme`,
    })
  }
  await pressUntil('ctrl+comma', () => pathIs('/settings'), 'the Settings view')
  await clickOk('[data-section="interface"]')
  await waitFor(() => count(select), { what: 'a select in Settings' })
  try {
    await chooseTheme('dark')
    const dark = await listLuminance()
    await chooseTheme('slate')
    const slate = await listLuminance()
    await chooseTheme('light')
    const light = await listLuminance()
    note(
      `luminance of the select's list: dark ${dark.toFixed(0)}, slate ${slate.toFixed(0)}, light ${light.toFixed(0)}`,
    )
    assert.ok(dark < 100, `the list is drawn light (luminance ${dark.toFixed(0)}) in the dark theme`)
    assert.ok(slate < 100, `the list is drawn light (luminance ${slate.toFixed(0)}) in the slate theme`)
    assert.ok(light > 160, `the list is drawn dark (luminance ${light.toFixed(0)}) in the light theme`)
  } finally {
    await call('set_setting', { key: 'theme', value: 'dark' })
  }
})
