import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import {
  assign,
  attachShortcutListener,
  getCombo,
  isCustomized,
  loadShortcutOverrides,
  parseOverrides,
  registerShortcutHandlers,
  setCapturing,
  useAppShortcuts,
} from './useAppShortcuts'
import { comboFromKeyEvent } from './combos'

let shell: FakeShell
let saved: string[]

beforeEach(() => {
  saved = []
  shell = installFakeShell({
    commands: {
      set_setting: (args) => {
        if (args.key === 'shortcuts.app') saved.push(String(args.value))
        return null
      },
    },
  })
  loadShortcutOverrides(null)
  setCapturing(false)
})

afterEach(() => shell.uninstall())

function press(
  key: string,
  mods: { ctrl?: boolean; alt?: boolean; shift?: boolean; meta?: boolean } = {},
  target: EventTarget = document.body,
) {
  const event = new KeyboardEvent('keydown', {
    key,
    ctrlKey: !!mods.ctrl,
    altKey: !!mods.alt,
    shiftKey: !!mods.shift,
    metaKey: !!mods.meta,
    bubbles: true,
    cancelable: true,
  })
  target.dispatchEvent(event)
  return event
}

describe('combination texts', () => {
  it.each([
    [{ key: ',', ctrlKey: true }, 'Ctrl+,'],
    [{ key: 'a', ctrlKey: true, shiftKey: true }, 'Ctrl+Shift+A'],
    [{ key: ' ', altKey: true }, 'Alt+Space'],
    [{ key: 'Tab', ctrlKey: true, shiftKey: true, metaKey: true }, 'Ctrl+Shift+Super+Tab'],
    [{ key: 'F5' }, 'F5'],
    [{ key: 'Control', ctrlKey: true }, null],
    [{ key: 'Shift', shiftKey: true }, null],
  ])('%j gives %s', (event, combo) => {
    expect(comboFromKeyEvent({ ctrlKey: false, altKey: false, shiftKey: false, metaKey: false, ...event })).toBe(combo)
  })
})

describe('assigning a shortcut', () => {
  it.each([
    ['F5', { ok: true }],
    ['F12', { ok: true }],
    ['F13', { ok: false, reason: 'needsModifier' }],
    ['Shift+K', { ok: false, reason: 'needsModifier' }],
    ['ctrl+c', { ok: false, reason: 'reserved' }],
    ['Ctrl+Alt+Delete', { ok: false, reason: 'reserved' }],
    ['Alt+F4', { ok: false, reason: 'reserved' }],
    ['Super+K', { ok: true }],
  ])('%s → %j', (combo, expected) => {
    expect(assign('navHome', combo)).toEqual(expected)
  })

  it('refuses a combination another action has, unless asked to replace it', () => {
    expect(assign('navHome', 'Ctrl+N')).toEqual({
      ok: false,
      reason: 'conflict',
      conflict: { kind: 'app', id: 'newMacro' },
    })
    expect(getCombo('navHome')).toBe('Ctrl+1')
    expect(assign('navHome', 'ctrl+n', { replace: true })).toEqual({ ok: true })
    expect(getCombo('navHome')).toBe('ctrl+n')
    expect(getCombo('newMacro')).toBeNull()
  })

  it('never replaces an external shortcut', () => {
    const external = [{ label: 'Overlay', combo: 'Ctrl+Alt+O' }]
    const expected = { ok: false, reason: 'conflict', conflict: { kind: 'external', label: 'Overlay' } }
    expect(assign('navHome', 'Ctrl+Alt+O', { external })).toEqual(expected)
    expect(assign('navHome', 'Ctrl+Alt+O', { external, replace: true })).toEqual(expected)
  })

  it('treats an alias as taken until its owner is changed, and replacing removes the owner entirely', () => {
    expect(assign('undo', 'Ctrl+Shift+Z')).toMatchObject({ conflict: { kind: 'app', id: 'redo' } })
    expect(assign('undo', 'Ctrl+Shift+Z', { replace: true })).toEqual({ ok: true })
    expect(getCombo('redo')).toBeNull()
  })

  it('drops the override when the default comes back', () => {
    assign('navHome', 'Ctrl+Alt+H')
    expect(isCustomized('navHome')).toBe(true)
    assign('navHome', 'Ctrl+1')
    expect(isCustomized('navHome')).toBe(false)
  })

  it('saves only the differences from the defaults', async () => {
    const { clear, reset, resetAll } = useAppShortcuts()
    assign('navHome', 'Ctrl+Alt+H')
    clear('navHelp')
    await shell.flush()
    expect(JSON.parse(saved.at(-1)!)).toEqual({ navHome: 'Ctrl+Alt+H', navHelp: null })
    reset('navHome')
    await shell.flush()
    expect(JSON.parse(saved.at(-1)!)).toEqual({ navHelp: null })
    resetAll()
    await shell.flush()
    expect(JSON.parse(saved.at(-1)!)).toEqual({})
  })
})

describe('stored overrides', () => {
  it.each([
    ['', {}],
    ['not json', {}],
    ['null', {}],
    ['[1,2]', {}],
    ['{"navHome":"Ctrl+H","unknown":"Ctrl+U","navHelp":5}', { navHome: 'Ctrl+H' }],
    ['{"navHelp":null}', { navHelp: null }],
  ])('%s reads as %j', (text, expected) => {
    expect(parseOverrides(text)).toEqual(expected)
  })
})

describe('key dispatch', () => {
  let detach: () => void
  let calls: string[]
  let unregister: () => void

  beforeEach(() => {
    calls = []
    detach = attachShortcutListener(document)
    unregister = registerShortcutHandlers({
      navHome: () => calls.push('navHome'),
      redo: () => calls.push('redo'),
      saveMacro: () => calls.push('saveMacro'),
      undo: () => calls.push('undo'),
    })
  })

  afterEach(() => {
    unregister()
    detach()
  })

  it('runs the owner of the combination and cancels the key', () => {
    const event = press('1', { ctrl: true })
    expect(calls).toEqual(['navHome'])
    expect(event.defaultPrevented).toBe(true)
  })

  it('ignores keys while a combination is being captured, and modifiers alone', () => {
    setCapturing(true)
    press('1', { ctrl: true })
    setCapturing(false)
    press('Control', { ctrl: true })
    expect(calls).toEqual([])
  })

  it('lets text fields keep their own keys unless the shortcut allows them', () => {
    const input = document.createElement('input')
    document.body.appendChild(input)
    const undo = press('z', { ctrl: true }, input)
    press('s', { ctrl: true }, input)
    input.remove()
    expect(calls).toEqual(['saveMacro'])
    expect(undo.defaultPrevented).toBe(false)
  })

  it('keeps the alias only while redo is unchanged', () => {
    press('Z', { ctrl: true, shift: true })
    assign('redo', 'Ctrl+Alt+R')
    press('Z', { ctrl: true, shift: true })
    expect(calls).toEqual(['redo'])
  })

  it('leaves a key alone when its shortcut has no handler', () => {
    const event = press('N', { ctrl: true })
    expect(event.defaultPrevented).toBe(false)
  })

  it('does not let a late unregister remove a newer handler', () => {
    const newer = vi.fn()
    const dropNewer = registerShortcutHandlers({ navHome: newer })
    unregister()
    press('1', { ctrl: true })
    expect(newer).toHaveBeenCalledTimes(1)
    dropNewer()
  })
})
