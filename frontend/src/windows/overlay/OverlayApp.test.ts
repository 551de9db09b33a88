import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import i18n, { setLocale } from '@/i18n'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import OverlayApp from '@/windows/overlay/OverlayApp.vue'
import type { OverlayMacro } from './overlayModel'

let shell: FakeShell
let settings: Record<string, string>
let macros: OverlayMacro[]
let active: { executionId: string; macroId: string; macroName: string }[]
let wrapper: VueWrapper | undefined
let hidden = false

function macro(id: string, over: Partial<OverlayMacro> = {}): OverlayMacro {
  return { id, name: `Macro ${id}`, is_enabled: true, execution_count: 0, updated_at: 0, actions_count: 2, ...over }
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] })
  vi.setSystemTime(new Date('2026-03-01T10:00:00Z'))
  setLocale('fr')
  settings = {}
  macros = []
  active = []
  hidden = false
  Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden })
  shell = installFakeShell({
    label: 'macro-overlay',
    commands: {
      get_all_macros: () => macros,
      get_setting: (args) => settings[args.key as string] ?? null,
      list_active_executions: () => active,
      set_macro_overlay_position: () => null,
      hide_macro_overlay: () => null,
      execute_macro_by_id_async: () => 'exec-9',
      stop_macro_execution: () => null,
      'plugin:window|start_dragging': () => null,
    },
  })
})

afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
  shell.uninstall()
  vi.useRealTimers()
  delete (document as { hidden?: boolean }).hidden
})

async function settle(): Promise<void> {
  await shell.flush()
  await flushPromises()
  await shell.flush()
  await flushPromises()
}

async function open(): Promise<VueWrapper> {
  wrapper = mount(OverlayApp, { global: { plugins: [i18n] } })
  await settle()
  return wrapper
}

const names = (w: VueWrapper) => w.findAll('[data-test="macro-name"]').map((n) => n.text())

describe('the launcher', () => {
  it('offers the four most used macros and runs the one picked by its id, in the background', async () => {
    macros = [
      macro('a', { name: 'Alpha', execution_count: 1 }),
      macro('b', { name: 'Bravo', execution_count: 8, shortcut: 'Ctrl+Shift+B', icon_color: 'green' }),
      macro('c', { name: 'Charlie', execution_count: 4 }),
      macro('d', { name: 'Delta', execution_count: 6, actions_count: 1 }),
      macro('e', { name: 'Echo', execution_count: 2 }),
      macro('off', { name: 'Off', execution_count: 99, is_enabled: false }),
    ]
    const w = await open()
    expect(names(w)).toEqual(['Bravo', 'Delta', 'Charlie', 'Echo'])
    const rows = w.findAll('[data-test="macro"]')
    expect(rows[0].find('[data-test="shortcut"]').text()).toBe('Ctrl+Shift+B')
    expect(rows[1].find('[data-test="shortcut"]').exists()).toBe(false)
    expect(rows[0].text()).toContain('2 actions')
    expect(rows[1].text()).toContain('1 action')
    expect(rows[1].text()).not.toContain('1 actions')

    await rows[1].trigger('click')
    await settle()
    expect(shell.callsOf('execute_macro_by_id_async')).toEqual([{ macroId: 'd' }])
    expect(shell.callsOf('hide_macro_overlay')).toEqual([])
  })

  it('searches the enabled macros by any part of the name and gives the offer back when cleared', async () => {
    macros = [
      ...Array.from({ length: 10 }, (_, i) => macro(`r${i}`, { name: `Rapport ${i}`, execution_count: i })),
      macro('off', { name: 'rapport désactivé', is_enabled: false }),
    ]
    const w = await open()
    const search = w.find('[data-test="search"]')
    expect(search.attributes('placeholder')).toBe('Rechercher…')
    await search.setValue('  PORT ')
    expect(names(w)).toEqual([
      'Rapport 0',
      'Rapport 1',
      'Rapport 2',
      'Rapport 3',
      'Rapport 4',
      'Rapport 5',
      'Rapport 6',
      'Rapport 7',
    ])
    await search.setValue('zzz')
    expect(w.find('[data-test="empty"]').text()).toBe('Aucune macro disponible')
    await search.setValue('')
    expect(names(w)).toEqual(['Rapport 9', 'Rapport 8', 'Rapport 7', 'Rapport 6'])
  })

  it('in manual mode offers the stored ids in their order, and nothing for an unreadable list', async () => {
    macros = [macro('a', { name: 'A' }), macro('b', { name: 'B', is_enabled: false }), macro('c', { name: 'C' })]
    settings['overlay.selectionMode'] = 'manual'
    settings['overlay.selectedMacroIds'] = '["c","gone","b","a"]'
    expect(names(await open())).toEqual(['C', 'A'])
    wrapper!.unmount()

    settings['overlay.selectedMacroIds'] = '[broken'
    const w = await open()
    expect(names(w)).toEqual([])
    expect(w.find('[data-test="empty"]').exists()).toBe(true)
  })

  it('places its window by the position setting and draws itself at the opacity asked for', async () => {
    settings['overlay.position'] = 'bottomLeft'
    settings['overlay.opacity'] = '55'
    const w = await open()
    expect(shell.callsOf('set_macro_overlay_position')).toEqual([{ position: 'bottomLeft' }])
    expect(w.attributes('data-alpha')).toBe('0.451')
    wrapper!.unmount()

    settings['overlay.position'] = 'nowhere'
    settings['overlay.opacity'] = '40'
    const again = await open()
    expect(shell.callsOf('set_macro_overlay_position').at(-1)).toEqual({ position: 'topRight' })
    expect(again.attributes('data-alpha')).toBe('0.779')
  })

  it('draws itself whole and square in an opaque window, whatever the opacity setting', async () => {
    settings['overlay.opacity'] = '55'
    const before = window.location.href
    window.history.replaceState(null, '', '/index.html?overlay=1&opaque=1')
    try {
      const w = await open()
      expect(w.attributes('data-alpha')).toBe('1')
      expect(w.classes()).toContain('opaque')
    } finally {
      window.history.replaceState(null, '', before)
    }
    wrapper!.unmount()
    const again = await open()
    expect(again.attributes('data-alpha')).toBe('0.451')
    expect(again.classes()).not.toContain('opaque')
  })

  it('reloads the list once, 250 ms after a burst of changes or a gain of focus', async () => {
    macros = [macro('a', { name: 'A' })]
    const w = await open()
    const loads = () => shell.callsOf('get_all_macros').length
    expect(loads()).toBe(1)
    macros = [macro('a', { name: 'A' }), macro('b', { name: 'B', execution_count: 3 })]
    shell.emit('macros-changed')
    await settle()
    vi.advanceTimersByTime(200)
    shell.setFocused(false)
    shell.setFocused(true)
    await settle()
    vi.advanceTimersByTime(200)
    await settle()
    expect(loads()).toBe(1)
    vi.advanceTimersByTime(60)
    await settle()
    expect(loads()).toBe(2)
    expect(names(w)).toEqual(['B', 'A'])
  })

  it('keeps the list it had when a reload fails', async () => {
    macros = [macro('a', { name: 'A' })]
    const w = await open()
    vi.spyOn(console, 'error').mockImplementation(() => {})
    shell.handle('get_all_macros', () => {
      throw { category: 'unknown', message: 'database is locked' }
    })
    shell.emit('macros-changed')
    await settle()
    vi.advanceTimersByTime(250)
    await settle()
    expect(names(w)).toEqual(['A'])
  })

  it('hides its window from the close button', async () => {
    const w = await open()
    expect(w.find('[data-test="close"]').attributes('title')).toBe("Fermer l'overlay")
    await w.find('[data-test="close"]').trigger('click')
    await settle()
    expect(shell.callsOf('hide_macro_overlay')).toEqual([{}])
  })

  it('moves its window from a press on its background, not from a button or the search field', async () => {
    macros = [macro('a')]
    const w = await open()
    await w.find('[data-test="search"]').trigger('mousedown', { button: 0 })
    await w.find('[data-test="macro"]').trigger('mousedown', { button: 0 })
    await w.find('.product').trigger('mousedown', { button: 2 })
    await settle()
    expect(shell.callsOf('plugin:window|start_dragging')).toEqual([])
    await w.find('.product').trigger('mousedown', { button: 0 })
    await settle()
    expect(shell.callsOf('plugin:window|start_dragging')).toHaveLength(1)
  })
})

describe('the runs under way', () => {
  it('lists the runs, counts their time, stops one and drops it when it ends', async () => {
    active = [{ executionId: 'x1', macroId: 'a', macroName: 'Started before' }]
    const w = await open()
    const loadedAt = Date.now()
    expect(w.find('[data-test="runs"]').text()).toContain('En cours · 1')
    vi.advanceTimersByTime(65_000)
    await settle()
    expect(w.find('[data-test="elapsed"]').text()).toBe('1:05') // counted from the panel's load

    shell.emit('macro-execution-started', {
      executionId: 'x2',
      macroId: 'b',
      macroName: 'Second',
      totalActions: 3,
      startedAt: loadedAt + 60_000,
    })
    await settle()
    const runs = w.findAll('[data-test="run"]')
    expect(runs.map((r) => r.find('.run-name').text())).toEqual(['Started before', 'Second'])
    expect(runs[1].find('[data-test="elapsed"]').text()).toBe('0:05')

    await runs[1].find('[data-test="stop"]').trigger('click')
    await settle()
    expect(shell.callsOf('stop_macro_execution')).toEqual([{ executionId: 'x2' }])

    const loadsBefore = shell.callsOf('get_all_macros').length
    shell.emit('macro-execution-stopped', { executionId: 'x2', macroId: 'b', macroName: 'Second', background: true })
    shell.emit('macro-execution-completed', { executionId: 'x1', macroId: 'a', macroName: 'Started before' })
    await settle()
    expect(w.find('[data-test="runs"]').exists()).toBe(false)
    expect(shell.callsOf('get_all_macros').length).toBe(loadsBefore + 2)
  })

  it('replaces an entry started again under the same id', async () => {
    const w = await open()
    for (const name of ['First', 'Again']) {
      shell.emit('macro-execution-started', {
        executionId: 'same',
        macroId: 'm',
        macroName: name,
        totalActions: 1,
        startedAt: Date.now(),
      })
    }
    await settle()
    expect(w.findAll('[data-test="run"]').map((r) => r.find('.run-name').text())).toEqual(['Again'])
  })
})

describe('auto-hide', () => {
  async function openAutoHide(): Promise<VueWrapper> {
    settings['overlay.displayMode'] = 'autoHide'
    settings['overlay.hideDelaySeconds'] = '2'
    return open()
  }
  const hides = () => shell.callsOf('hide_macro_overlay').length

  it('hides the panel after the delay without activity, later when the user moves in it', async () => {
    const w = await openAutoHide()
    vi.advanceTimersByTime(1500)
    await w.trigger('mousemove')
    vi.advanceTimersByTime(1500)
    await settle()
    expect(hides()).toBe(0)
    vi.advanceTimersByTime(600)
    await settle()
    expect(hides()).toBe(1)
  })

  it('counts a key press anywhere in the page as activity', async () => {
    await openAutoHide()
    vi.advanceTimersByTime(1500)
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'a' }))
    vi.advanceTimersByTime(1500)
    await settle()
    expect(hides()).toBe(0)
    vi.advanceTimersByTime(600)
    await settle()
    expect(hides()).toBe(1)
  })

  it('never hides while a run is listed, and hides after the last one ended', async () => {
    active = [{ executionId: 'x1', macroId: 'a', macroName: 'A' }]
    await openAutoHide()
    vi.advanceTimersByTime(10_000)
    await settle()
    expect(hides()).toBe(0)
    shell.emit('macro-execution-completed', { executionId: 'x1', macroId: 'a', macroName: 'A' })
    await settle()
    vi.advanceTimersByTime(1900)
    await settle()
    expect(hides()).toBe(0)
    vi.advanceTimersByTime(200)
    await settle()
    expect(hides()).toBe(1)
  })

  it('does nothing while its page is hidden and counts being shown again as activity', async () => {
    await openAutoHide()
    hidden = true
    document.dispatchEvent(new Event('visibilitychange'))
    vi.advanceTimersByTime(10_000)
    await settle()
    expect(hides()).toBe(0)
    hidden = false
    document.dispatchEvent(new Event('visibilitychange'))
    vi.advanceTimersByTime(1900)
    await settle()
    expect(hides()).toBe(0)
    vi.advanceTimersByTime(200)
    await settle()
    expect(hides()).toBe(1)
  })

  it('reads its display keys again each time it is shown', async () => {
    await open()
    vi.advanceTimersByTime(10_000)
    await settle()
    expect(hides()).toBe(0) // "normal": it stays

    settings['overlay.displayMode'] = 'autoHide'
    settings['overlay.hideDelaySeconds'] = '1'
    shell.emit('macro-overlay-shown')
    await settle()
    vi.advanceTimersByTime(1100)
    await settle()
    expect(hides()).toBe(1)
  })

  it('speaks the language chosen in the main window, also after a change made while it was open', async () => {
    settings.locale = 'en'
    const w = await open()
    expect(w.find('[data-test="search"]').attributes('placeholder')).toBe(
      i18n.global.t('overlayPanel.search', {}, { locale: 'en' }),
    )
    settings.locale = 'fr'
    shell.emit('macro-overlay-shown')
    await settle()
    expect(w.find('[data-test="search"]').attributes('placeholder')).toBe('Rechercher…')
  })

  it('stops every timer and listener when unmounted', async () => {
    await openAutoHide()
    wrapper!.unmount()
    wrapper = undefined
    const calls = shell.calls.length
    shell.emit('macros-changed')
    shell.emit('macro-overlay-shown')
    vi.advanceTimersByTime(10_000)
    await settle()
    expect(shell.calls.length).toBe(calls)
  })
})
