// The guided tour of a first start, followed by hand on a 1920 × 1080 screen, the window
// maximised: every gesture is real X input at the element's place on the screen.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { waitFor } from '../lib/fixture.js'

import { largeScreenVelto } from '../lib/large_screen.js'
const s = largeScreenVelto()
const { count, texts, clickOk, user } = s.tools
const { shot } = s

// The tour's steps in their order, each with what the user does: `next` presses the
// bubble's button, a selector is clicked (the step's own target, or the button that ends it).
const TOUR = [
  ['welcome', 'next'],
  ['the Macros link', '[data-tour="nav-/macros"] button, [data-tour="nav-/macros"]'],
  ['Create', '[data-tour="create-macro"]'],
  ['add an action', '[data-tour="add-action"]'],
  ['the mouse entry', '[data-tour="radial-seg-0-0-0"]'],
  ['the click entry', '[data-tour="radial-seg-1-0-0"]'],
  ['Run', '[data-tour="run-button"]'],
  ['capture', '[data-tour="capture-button"]'],
  ['the capture dialog', 'next'],
  ['the node view button', '[data-tour="graph-view-button"]'],
  ['the shortcut button', '[data-tour="editor-shortcut"]'],
  ['the shortcut dialog', '[data-tour-advance]'],
  ['the Help link', '[data-tour="nav-/help"] button, [data-tour="nav-/help"]'],
]

test('the guided tour of a first start points at each of its targets, and Help leads to Help', async () => {
  await waitFor(() => count('[data-onboarding] .bubble'), { what: 'the tour on the first start', timeout: 20000 })
  const missing = []
  try {
    for (const [i, [what, gesture]] of TOUR.entries()) {
      const step = async () => Number((await texts('[data-onboarding] .counter'))[0]?.match(/\d+/)?.[0])
      await waitFor(async () => (await step()) === i + 1, { what: `step ${i + 1} (${what})` })
      // The bubble finds its target once the view it belongs to is drawn.
      const found = await waitFor(async () => (await count('[data-onboarding] .missing')) === 0, {
        what: `the target of step ${i + 1}`,
        timeout: 5000,
      })
        .then(() => true)
        .catch(() => false)
      if (!found) {
        missing.push(`${i + 1} (${what})`)
        await shot(`tour-step-${i + 1}`)
        await clickOk('[data-onboarding] [data-primary]')
        continue
      }
      if (gesture === 'next') await clickOk('[data-onboarding] [data-primary]')
      else await user().click({ selector: gesture, covered: true })
      if (i === TOUR.length - 1) {
        // The last step comes over the view the click led to.
        await waitFor(async () => (await step()) === TOUR.length + 1, { what: 'the last step' })
        const path = await s.browser.execute(() => location.pathname)
        if (path !== '/help') missing.push(`${i + 1} (${what}): the click led to ${path}`)
      }
    }
  } finally {
    await s.skipTour()
  }
  assert.deepEqual(missing, [], 'steps whose target the tour did not find')
})
