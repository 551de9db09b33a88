// A test file's desktop with a 1920 × 1080 screen and Velto's window maximised on it, as
// it stands at a first start (the guided tour not yet done), with the user's hands and
// what a test reads of the page beside them.
import { before, after } from 'node:test'
import { existsSync } from 'node:fs'
import { join } from 'node:path'
import { Desktop, note, waitFor } from './fixture.js'
import { callOk } from './macros.js'
import { pageTools, reloadPage, screenshot } from './page.js'
import { clientWindowByTitle } from './x11.js'

// With `tour: false` the tour is put away before the first test.
export function largeScreenVelto({ tour = true } = {}) {
  const s = { desktop: null, browser: null }
  s.tools = pageTools(
    () => s.browser,
    () => s.desktop,
  )
  s.call = (cmd, args) => callOk(s.browser, cmd, args)
  s.shot = (name) => screenshot(s.browser, `realinput-${name}`)
  s.pathIs = (path) => s.browser.execute((p) => location.pathname === p, path)

  // Skips the tour of a first start, as its own button does, and reloads the page.
  s.skipTour = async () => {
    if (await s.tools.count('[data-onboarding] [data-skip]')) await s.tools.clickOk('[data-onboarding] [data-skip]')
    await s.call('set_setting', { key: 'onboarding.completed', value: 'true' })
    await reloadPage(s.browser)
  }

  before(async () => {
    note('before-all hook')
    s.desktop = await new Desktop({ screen: '1920x1080' }).start()
    s.browser = await s.desktop.startVelto()
    await waitFor(() => existsSync(join(s.desktop.dataDir, 'velto.db')), { what: 'velto.db', timeout: 20000 })
    await waitFor(() => s.browser.execute(() => !!document.querySelector('[data-window-control="maximize"]')), {
      what: 'the title bar',
      timeout: 20000,
    })
    // Maximised by the window manager, before anything is clicked: the tour of a first
    // start covers the title bar's buttons.
    const id = await waitFor(() => clientWindowByTitle(s.desktop, 'Velto'), { what: 'the main X window' })
    await s.desktop.run('xdotool', ['windowsize', id, '100%', '100%'])
    await waitFor(() => s.browser.execute(() => window.innerWidth > 1800), { what: 'the maximised window' })
    if (!tour) {
      await waitFor(() => s.tools.count('[data-onboarding] [data-skip]'), {
        what: 'the tour of the first start',
        timeout: 20000,
      })
      await s.skipTour()
    }
  })

  after(async () => {
    note('after-all hook')
    await s.desktop?.stop()
  })
  return s
}
