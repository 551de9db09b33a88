import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { autoUnmount } from '@/testing/autoUnmount'
import { nextTick } from 'vue'
import { i18n } from '@/i18n'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import type { EditorAction } from '@/macros'
import { mountEditor } from '../sections/editorHarness'
import KeyCaptureModal from './KeyCaptureModal.vue'
import KeyboardActionEditor from './KeyboardActionEditor.vue'
import KeyboardTextEditor from './KeyboardTextEditor.vue'
import { captureKeyName, keyIdentifier } from './keyIdentifiers'
import { attachShortcutListener, registerShortcutHandlers } from '@/appShortcuts/useAppShortcuts'

let shell: FakeShell
beforeEach(() => {
  i18n.global.locale.value = 'fr'
  shell = installFakeShell({
    commands: { suspend_native_shortcuts: () => null, resume_native_shortcuts: () => null },
  })
})
afterEach(() => {
  vi.useRealTimers()
  shell.uninstall()
  document.body.innerHTML = ''
})
// Registered last so that it runs first: editors leave while the shell is still there.
autoUnmount()

const t = (key: string) => i18n.global.t(key)

function key(
  type: 'keydown' | 'keyup',
  key: string,
  code: string,
  held: Partial<KeyboardEventInit> = {},
): KeyboardEvent {
  const event = new KeyboardEvent(type, { key, code, bubbles: true, cancelable: true, ...held })
  document.body.dispatchEvent(event)
  return event
}

const CTRL = ['Control', 'ControlLeft'] as const
const SHIFT = ['Shift', 'ShiftLeft'] as const

describe('key identifiers', () => {
  it.each([
    [{ key: 'a', code: 'KeyQ' }, 'KeyQ:a'],
    [{ key: '&', code: 'Digit1' }, 'Digit1:&'],
    [{ key: 'Enter', code: 'Enter' }, 'Enter:Enter'],
    [{ key: ' ', code: 'Space' }, 'Space: '],
    [{ key: 'F5', code: 'F5' }, 'F5:F5'],
    [{ key: 'Control', code: 'ControlRight' }, 'Control'],
    [{ key: 'CapsLock', code: 'CapsLock' }, 'CapsLock'],
    [{ key: 'Meta', code: 'MetaLeft' }, 'Meta'],
    [{ key: 'Super', code: 'OSLeft' }, 'Meta'],
    [{ key: 'Super', code: 'OSRight' }, 'Meta'],
    [{ key: 'Unidentified', code: '' }, 'Unidentified'],
  ])('%j is stored as %s', (event, identifier) => {
    expect(keyIdentifier(event)).toBe(identifier)
  })

  it.each([
    ['KeyQ:a', 'A'],
    ['Digit1:&', '&'],
    ['Space: ', 'Espace'],
    ['Enter:Enter', 'Entrée'],
    ['ArrowUp:ArrowUp', '↑'],
    ['F5:F5', 'F5'],
    ['Control', 'Ctrl'],
    ['Shift', 'Maj'],
    ['CapsLock', 'Verr Maj'],
    ['Meta', 'Win'],
    ['KeyZ', 'Z'],
    ['Digit7', '7'],
    ['f12', 'F12'],
  ])('the dialog names %s "%s"', (identifier, name) => {
    expect(captureKeyName(identifier, t)).toBe(name)
  })
})

describe('KeyCaptureModal', () => {
  function open(mode: 'key' | 'combination') {
    return mount(KeyCaptureModal, {
      global: { plugins: [i18n] },
      props: { isOpen: true, mode },
      attachTo: document.body,
    })
  }
  const confirmButton = () => document.body.querySelector<HTMLButtonElement>('.confirm-button')!
  const display = () => document.body.querySelector('.display-text')?.textContent

  it('captures Ctrl, Shift and the last other key pressed while they are held, then stops on their release', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    const wrapper = open('combination')
    key('keydown', ...CTRL)
    key('keydown', ...SHIFT, { ctrlKey: true })
    key('keydown', 'A', 'KeyA', { ctrlKey: true, shiftKey: true })
    key('keydown', 'B', 'KeyB', { ctrlKey: true, shiftKey: true })
    await nextTick()
    expect(display()).toBe('Ctrl + Maj + B')
    key('keyup', 'B', 'KeyB', { ctrlKey: true, shiftKey: true })
    vi.advanceTimersByTime(60)
    key('keyup', ...SHIFT, { ctrlKey: true })
    key('keyup', ...CTRL)
    vi.advanceTimersByTime(60)
    await nextTick()
    expect(confirmButton().disabled).toBe(false)
    // Once captured, a new key starts over.
    confirmButton().click()
    expect(wrapper.emitted('save')).toEqual([[['Control', 'Shift', 'KeyB:B']]])
    expect(wrapper.emitted('reset')).toBeUndefined()
  })

  it('captures Super+E with the Super key as WebKitGTK reports it', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    const wrapper = open('combination')
    key('keydown', 'Super', 'OSLeft')
    key('keydown', 'e', 'KeyE', { metaKey: true })
    await nextTick()
    expect(display()).toBe('Win + E')
    key('keyup', 'e', 'KeyE', { metaKey: true })
    vi.advanceTimersByTime(60)
    key('keyup', 'Super', 'OSLeft')
    vi.advanceTimersByTime(60)
    await nextTick()
    confirmButton().click()
    expect(wrapper.emitted('save')).toEqual([[['Meta', 'KeyE:e']]])
    expect(wrapper.emitted('reset')).toBeUndefined()
  })

  it('empties itself and tells its owner when a key without modifier is released in combination mode', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    const wrapper = open('combination')
    key('keydown', 'a', 'KeyA')
    key('keyup', 'a', 'KeyA')
    vi.advanceTimersByTime(60)
    await nextTick()
    expect(wrapper.emitted('reset')).toHaveLength(1)
    expect(display()).toBe('Écoute en cours...')
    expect(confirmButton().disabled).toBe(true)
    // Modifiers alone cannot be confirmed either.
    key('keydown', ...CTRL)
    key('keydown', 'Alt', 'AltLeft', { ctrlKey: true })
    await nextTick()
    expect(confirmButton().disabled).toBe(true)
  })

  it('in key mode takes the key pressed, replaces it with the next one, and hides every key from the page', async () => {
    const wrapper = open('key')
    const seen: string[] = []
    const spy = (event: KeyboardEvent) => seen.push(event.key)
    window.addEventListener('keydown', spy)
    const first = key('keydown', 'Enter', 'Enter')
    key('keydown', 'F5', 'F5')
    await nextTick()
    expect(first.defaultPrevented).toBe(true)
    expect(seen).toEqual([])
    expect(display()).toBe('F5')
    confirmButton().click()
    expect(wrapper.emitted('save')).toEqual([['F5:F5']])
    window.removeEventListener('keydown', spy)
  })

  it.each(['key', 'combination'] as const)(
    'in %s mode keeps a page shortcut such as Ctrl+S from the page and captures it',
    async (mode) => {
      // The page's shortcuts listen on the document from the start, before any dialog opens.
      const detach = attachShortcutListener(document)
      const saved = vi.fn()
      const unregister = registerShortcutHandlers({ saveMacro: saved })
      try {
        open(mode)
        key('keydown', ...CTRL)
        key('keydown', 's', 'KeyS', { ctrlKey: true })
        await nextTick()
        expect(saved).not.toHaveBeenCalled()
        expect(display()).toContain('S')
      } finally {
        unregister()
        detach()
      }
    },
  )

  it.each(['key', 'combination'] as const)(
    'in %s mode Escape closes without saving and is never captured',
    async (mode) => {
      const wrapper = open(mode)
      key('keydown', 'Escape', 'Escape')
      await nextTick()
      expect(wrapper.emitted('close')).toHaveLength(1)
      expect(wrapper.emitted('save')).toBeUndefined()
    },
  )

  it('suspends the global shortcuts while open and resumes them on close and when removed open', async () => {
    const wrapper = open('key')
    await flushPromises()
    expect(shell.calls.map((c) => c.cmd)).toEqual(['suspend_native_shortcuts'])
    await wrapper.setProps({ isOpen: false })
    await flushPromises()
    expect(shell.calls.map((c) => c.cmd)).toEqual(['suspend_native_shortcuts', 'resume_native_shortcuts'])
    // Closed, keys reach the page again.
    expect(key('keydown', 'a', 'KeyA').defaultPrevented).toBe(false)
    await wrapper.setProps({ isOpen: true })
    wrapper.unmount()
    await flushPromises()
    expect(shell.calls.map((c) => c.cmd).slice(2)).toEqual(['suspend_native_shortcuts', 'resume_native_shortcuts'])
  })

  it('goes on capturing when the shortcuts cannot be suspended, and says so on the console only', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {})
    shell.handle('suspend_native_shortcuts', () => Promise.reject({ System: { InputInit: { details: 'no X' } } }))
    const wrapper = open('key')
    await flushPromises()
    key('keydown', 'q', 'KeyQ')
    await nextTick()
    confirmButton().click()
    expect(wrapper.emitted('save')).toEqual([['KeyQ:q']])
    expect(error).toHaveBeenCalled()
    error.mockRestore()
  })
})

function action(type: string, parameters: Record<string, unknown> = {}, description = ''): EditorAction {
  return { id: 'k1', type, parameters, description }
}

describe('KeyboardActionEditor', () => {
  it.each([
    ['a new key action', {}, '', { inputType: 'key', pressType: 'complete' }, 'Raccourci'],
    [
      'a combination without press type',
      { inputType: 'combination', capturedCombination: ['Alt', 'Tab:Tab'] },
      '',
      { inputType: 'combination', pressType: 'complete', capturedCombination: ['Alt', 'Tab:Tab'] },
      'Combinaison',
    ],
    [
      'a stale description',
      { inputType: 'key', pressType: 'down', capturedKey: 'KeyA:a' },
      'Combinaison',
      { inputType: 'key', pressType: 'down', capturedKey: 'KeyA:a' },
      'Raccourci',
    ],
  ])('opening %s stores %j', async (_name, parameters, description, stored, shown) => {
    const editor = await mountEditor(KeyboardActionEditor, action('ctrl-c', parameters, description))
    expect(editor.stored()).toEqual(stored)
    expect(editor.current().description).toBe(shown)
  })

  it('captures a combination through the dialog, and switching to a key drops it', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    const editor = await mountEditor(
      KeyboardActionEditor,
      action('shortcut', { inputType: 'key', pressType: 'up', capturedKey: 'KeyA:a' }),
    )
    await editor.click('.input-type-choice [data-value="combination"]')
    expect(editor.stored()).toEqual({ inputType: 'combination', pressType: 'up' })
    await editor.click('.key-capture-button')
    key('keydown', ...CTRL)
    key('keydown', 'v', 'KeyV', { ctrlKey: true })
    key('keyup', 'v', 'KeyV', { ctrlKey: true })
    key('keyup', ...CTRL)
    vi.advanceTimersByTime(60)
    await nextTick()
    document.body.querySelector<HTMLButtonElement>('.confirm-button')!.click()
    await nextTick()
    await nextTick()
    expect(editor.stored()).toEqual({
      inputType: 'combination',
      pressType: 'up',
      capturedCombination: ['Control', 'KeyV:v'],
    })
    expect(document.body.querySelector('.key-capture-modal')).toBeNull()
    expect(document.body.querySelector('.captured-combination')?.textContent).toContain('V')
    vi.useRealTimers()

    await editor.click('.input-type-choice [data-value="key"]')
    expect(editor.stored()).toEqual({ inputType: 'key', pressType: 'up' })
    await editor.click('.press-type-choice [data-value="complete"]')
    expect(editor.stored().pressType).toBe('complete')
  })
})

const TEXT = { speedType: 'instant', speedLevel: 'normal' }

describe('KeyboardTextEditor', () => {
  it('completes the speed keys on opening and describes the text', async () => {
    const editor = await mountEditor(KeyboardTextEditor, action('text', { text: 'bonjour' }))
    expect(editor.stored()).toEqual({ ...TEXT, text: 'bonjour' })
    expect(editor.current().description).toBe('Saisir le texte: bonjour')
  })

  it.each([
    ['no text', '', 'Aucun texte défini'],
    ['60 characters', 'x'.repeat(60), `Saisir le texte: ${'x'.repeat(50)}...`],
    ['50 characters', 'y'.repeat(50), `Saisir le texte: ${'y'.repeat(50)}`],
  ])('describes %s', async (_name, text, description) => {
    const editor = await mountEditor(KeyboardTextEditor, action('text', { ...TEXT }))
    await editor.type('.text-field', text)
    expect(editor.stored().text).toBe(text)
    expect(editor.current().description).toBe(description)
  })

  it.each([
    [
      'linear',
      { ...TEXT },
      ['.speed-type-choice [data-value="linear"]'],
      { speedType: 'linear', speedLevel: 'normal', customDelay: 50 },
    ],
    [
      'fast human',
      { ...TEXT },
      ['.speed-type-choice [data-value="human"]', '.speed-level-choice [data-value="fast"]'],
      { speedType: 'human', speedLevel: 'fast', minDelay: 20, maxDelay: 100 },
    ],
    [
      'human custom then linear',
      { speedType: 'human', speedLevel: 'custom', minDelay: 5, maxDelay: 9 },
      ['.speed-type-choice [data-value="linear"]'],
      { speedType: 'linear', speedLevel: 'normal', customDelay: 50 },
    ],
    [
      'instant after linear',
      { speedType: 'linear', speedLevel: 'fast', customDelay: 20 },
      ['.speed-type-choice [data-value="instant"]'],
      { speedType: 'instant', speedLevel: 'fast', customDelay: 0 },
    ],
    [
      'custom keeps the values',
      { speedType: 'linear', speedLevel: 'fast', customDelay: 20 },
      ['.speed-level-choice [data-value="custom"]'],
      { speedType: 'linear', speedLevel: 'custom', customDelay: 20 },
    ],
    [
      'both options then one',
      { ...TEXT },
      [
        '.text-options [data-value="pressEnter"]',
        '.text-options [data-value="clearBefore"]',
        '.text-options [data-value="pressEnter"]',
      ],
      { ...TEXT, clearBefore: true, pressEnter: false },
    ],
  ])('%s', async (_name, start, steps, stored) => {
    const editor = await mountEditor(KeyboardTextEditor, action('text', start))
    for (const step of steps) await editor.click(step)
    expect(editor.stored()).toEqual(stored)
  })

  it('edits a custom linear delay of at least 1 ms and a human range', async () => {
    const editor = await mountEditor(KeyboardTextEditor, action('text', { speedType: 'linear', speedLevel: 'custom' }))
    expect((document.body.querySelector('.custom-delay input') as HTMLInputElement).value).toBe('50')
    await editor.type('.custom-delay input', '-3')
    expect(editor.stored().customDelay).toBe(1)
    await editor.click('.speed-type-choice [data-value="human"]')
    await editor.click('.speed-level-choice [data-value="custom"]')
    await editor.type('.human-delay input', '400', 1)
    expect(editor.stored()).toMatchObject({ speedType: 'human', speedLevel: 'custom', minDelay: 50, maxDelay: 400 })
  })
})
