import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { i18n } from '@/i18n'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import { candidateSides, placeBubble } from './placement'
import { TOUR_STEPS } from './steps'
import { resetOnboarding, setTourNavigator, useOnboarding } from './useOnboarding'
import OnboardingTour from './OnboardingTour.vue'

vi.mock('@/services/toasts', () => ({ reportError: vi.fn(), showNotification: vi.fn() }))
import { reportError } from '@/services/toasts'

const VIEW = { width: 1280, height: 800 }
const BUBBLE = { width: 360, height: 230 }

describe('bubble placement', () => {
  it.each([
    ['top', ['top', 'bottom', 'right', 'left']],
    ['left', ['left', 'right', 'bottom', 'top']],
  ] as const)('tries %s then %j', (placement, expected) => {
    expect(candidateSides(placement)).toEqual(expected)
  })

  it('centres the bubble without a box or for a centred step', () => {
    expect(placeBubble(null, BUBBLE, VIEW, 'right')).toEqual({ top: 285, left: 460 })
    expect(placeBubble({ top: 10, left: 10, width: 10, height: 10 }, BUBBLE, VIEW, 'center')).toEqual({
      top: 285,
      left: 460,
    })
    expect(placeBubble(null, BUBBLE, { width: 300, height: 200 }, 'center')).toEqual({ top: 12, left: 12 })
  })

  it('puts the bubble right of a sidebar link with the arrow at the link', () => {
    const box = { top: 100, left: 8, width: 200, height: 44 }
    expect(placeBubble(box, BUBBLE, VIEW, 'right')).toEqual({ top: 12, left: 224, side: 'right', arrowOffset: 110 })
  })

  it('falls back to the left side for a target 30 px from the right edge', () => {
    const box = { top: 300, left: 1180, width: 70, height: 40 }
    const placed = placeBubble(box, BUBBLE, VIEW, 'right')
    expect(placed.side).toBe('left')
    expect(placed.left).toBe(1180 - 16 - 360)
    expect(placed.top).toBe(320 - 115)
  })

  it('clamps into a window narrower than the bubble, the left margin winning', () => {
    const placed = placeBubble(
      { top: 40, left: 20, width: 100, height: 30 },
      BUBBLE,
      { width: 300, height: 700 },
      'bottom',
    )
    expect(placed.left).toBe(12)
    expect(placed.side).toBe('bottom')
    expect(placed.arrowOffset).toBe(58)
  })

  it('takes the roomiest side when none fits, the earlier one on a tie', () => {
    // 10 px below and 10 px to the right: "bottom" comes first among the candidates.
    const placed = placeBubble({ top: 0, left: 0, width: 390, height: 250 }, BUBBLE, { width: 400, height: 260 }, 'top')
    expect(placed).toEqual({ side: 'bottom', top: 18, left: 15, arrowOffset: 180 })
  })

  it('keeps the arrow 20 px from the corners', () => {
    const placed = placeBubble(
      { top: 50, left: 12, width: 10, height: 10 },
      BUBBLE,
      { width: 380, height: 800 },
      'bottom',
    )
    expect(placed.side).toBe('bottom')
    expect(placed.arrowOffset).toBe(20)
  })
})

describe('tour steps', () => {
  let shell: FakeShell
  const routes: string[] = []
  beforeEach(() => {
    resetOnboarding()
    routes.length = 0
    setTourNavigator(async (path) => {
      routes.push(path)
    })
    delete window.__VELTO_SETTINGS__
    shell = installFakeShell({ commands: { set_setting: () => null } })
    vi.mocked(reportError).mockClear()
  })
  afterEach(() => shell.uninstall())

  it('walks the fourteen steps with their routes and editor requests', async () => {
    const tour = useOnboarding()
    await tour.start()
    expect(tour.active.value).toBe(true)
    expect(tour.currentStep.value.id).toBe('welcome')
    await tour.previous()
    expect(tour.index.value).toBe(0)
    await tour.next()
    await tour.next()
    expect(tour.currentStep.value.id).toBe('createMacro')
    expect(tour.pendingEditorAction.value).toBe('showMacroList')
    await tour.next()
    expect(tour.pendingEditorAction.value).toBe('showEditorTab')
    await tour.next()
    expect(tour.pendingEditorAction.value).toBeNull()
    while (!tour.isLastStep.value) await tour.next()
    expect(routes).toEqual(['/', '/macros', '/', '/macros'])
    expect(TOUR_STEPS.map((s) => s.id)).toHaveLength(tour.stepCount)
    await tour.next()
    expect(tour.active.value).toBe(false)
    expect(shell.callsOf('set_setting')).toEqual([{ key: 'onboarding.completed', value: 'true' }])
  })

  it('replays from the first step after completion', async () => {
    const tour = useOnboarding()
    await tour.start()
    await tour.next()
    await tour.skip()
    routes.length = 0
    await tour.start()
    expect(tour.index.value).toBe(0)
    expect(routes).toEqual(['/'])
  })

  it.each([
    ['no macro: the tour starts', {}, async (): Promise<number> => 0, true, true, []],
    [
      'macros already: marked done instead',
      {},
      async (): Promise<number> => 3,
      false,
      false,
      [{ key: 'onboarding.completed', value: 'true' }],
    ],
    [
      'completed before: nothing happens',
      { 'onboarding.completed': 'true' },
      async (): Promise<number> => 0,
      false,
      false,
      [],
    ],
    [
      'the library cannot be read: nothing stored',
      {},
      async (): Promise<number> => {
        throw new Error('database locked')
      },
      false,
      false,
      [],
    ],
  ])('%s', async (_name, settings, count, started, active, saved) => {
    window.__VELTO_SETTINGS__ = { ...settings }
    const tour = useOnboarding()
    expect(await tour.startIfFirstLaunch(count)).toBe(started)
    expect(tour.active.value).toBe(active)
    expect(shell.callsOf('set_setting')).toEqual(saved)
  })

  it('reports a failed save and still remembers the completion for this page', async () => {
    shell.handle('set_setting', () => {
      throw { category: 'system_error', message: 'disk full' }
    })
    window.__VELTO_SETTINGS__ = {}
    const tour = useOnboarding()
    await tour.start()
    await tour.skip()
    expect(reportError).toHaveBeenCalledWith(
      { category: 'system_error', message: 'disk full' },
      'Saving the guided tour state',
    )
    expect(window.__VELTO_SETTINGS__['onboarding.completed']).toBe('true')
  })
})

describe('OnboardingTour', () => {
  let shell: FakeShell
  beforeEach(() => {
    vi.useFakeTimers()
    i18n.global.locale.value = 'fr'
    resetOnboarding()
    shell = installFakeShell({ commands: { set_setting: () => null } })
  })
  afterEach(() => {
    vi.useRealTimers()
    shell.uninstall()
    document.body.innerHTML = ''
  })

  const bubbleText = () => document.querySelector('.bubble')?.textContent ?? ''

  // The tour on its second step, whose target (the Macros link) stands at `top()`.
  async function onTheNavStep(top: () => number) {
    const link = document.createElement('a')
    link.setAttribute('data-tour', 'nav-/macros')
    link.getBoundingClientRect = () =>
      ({ top: top(), left: 8, width: 200, height: 44, right: 208, bottom: top() + 44, x: 8, y: top() }) as DOMRect
    document.body.appendChild(link)
    const wrapper = mount(OnboardingTour, { global: { plugins: [i18n] } })
    const tour = useOnboarding()
    await tour.start()
    await tour.next()
    await flushPromises()
    return { link, wrapper, tour }
  }

  it('opens on the welcome bubble in the middle and skips with the link', async () => {
    const wrapper = mount(OnboardingTour, { global: { plugins: [i18n] } })
    await useOnboarding().start()
    await flushPromises()
    vi.advanceTimersToNextFrame()
    await flushPromises()
    expect(bubbleText()).toContain('Et si Velto travaillait à votre place ?')
    expect(document.querySelector('[data-primary]')?.textContent?.trim()).toBe('Découvrir')
    expect(document.querySelector('[data-previous]')).toBeNull()
    expect(document.querySelector('.dim.full')).not.toBeNull()
    ;(document.querySelector('[data-skip]') as HTMLElement).click()
    await flushPromises()
    expect(document.querySelector('[data-onboarding]')).toBeNull()
    expect(shell.callsOf('set_setting')).toEqual([{ key: 'onboarding.completed', value: 'true' }])
    wrapper.unmount()
  })

  it('moves on 350 ms after a click on the target, only for clicks that count', async () => {
    const { link, wrapper, tour } = await onTheNavStep(() => 100)
    vi.advanceTimersByTime(120)
    await flushPromises()
    expect(tour.currentStep.value.id).toBe('navMacros')
    expect(document.querySelector('[data-primary]')).toBeNull()
    expect(document.querySelectorAll('.dim')).toHaveLength(4)
    document.body.click()
    vi.advanceTimersByTime(400)
    expect(tour.index.value).toBe(1)
    link.click()
    vi.advanceTimersByTime(349)
    expect(tour.index.value).toBe(1)
    vi.advanceTimersByTime(1)
    await flushPromises()
    expect(tour.currentStep.value.id).toBe('createMacro')
    wrapper.unmount()
  })

  it('keeps its highlight on a target that moves, from the next frame on', async () => {
    let top = 100
    const { wrapper } = await onTheNavStep(() => top)
    const ring = () => (document.querySelector('.ring') as HTMLElement).style
    // The panel above the target ends where the ring begins.
    const above = () => (document.querySelector('.dim') as HTMLElement).style.height
    expect(ring().top).not.toBe('')
    const first = { ring: ring().top, above: above() }
    top = 300
    vi.advanceTimersToNextFrame()
    await flushPromises()
    expect(ring().top).not.toBe(first.ring)
    expect(Number.parseInt(above())).toBe(Number.parseInt(first.above) + 200)
    wrapper.unmount()
  })

  it('shows the missing-target hint and a way on when the target never appears', async () => {
    const wrapper = mount(OnboardingTour, { global: { plugins: [i18n] } })
    const tour = useOnboarding()
    await tour.start()
    await tour.next()
    await flushPromises()
    vi.advanceTimersByTime(1800)
    vi.advanceTimersToNextFrame()
    await flushPromises()
    expect(bubbleText()).toContain("Rien à voir ici pour l'instant, on continue !")
    expect(document.querySelector('[data-primary]')?.textContent?.trim()).toBe('Suivant')
    expect((document.querySelector('.bubble') as HTMLElement).style.visibility).toBe('visible')
    wrapper.unmount()
  })

  it('lets Escape inside a dialog alone, and skips on any other Escape', async () => {
    const dialog = document.createElement('div')
    dialog.setAttribute('role', 'dialog')
    const input = document.createElement('input')
    dialog.appendChild(input)
    document.body.appendChild(dialog)
    const wrapper = mount(OnboardingTour, { global: { plugins: [i18n] } })
    const tour = useOnboarding()
    await tour.start()
    input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }))
    expect(tour.active.value).toBe(true)
    const escape = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true })
    document.body.dispatchEvent(escape)
    await flushPromises()
    expect(escape.defaultPrevented).toBe(true)
    expect(tour.active.value).toBe(false)
    wrapper.unmount()
  })
})
