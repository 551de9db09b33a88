import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { autoUnmount } from '@/testing/autoUnmount'
import { i18n } from '@/i18n'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import { notifications } from '@/services/toasts'
import type { EditorAction } from '@/macros'
import { mountEditor } from '../sections/editorHarness'
import MouseAdvancedEditor from './MouseAdvancedEditor.vue'
import ImageSelector from './ImageSelector.vue'
import OcrCaptureModal from './OcrCaptureModal.vue'
import ImageCaptureModal from './ImageCaptureModal.vue'
import { applyAdvancedChange, confidencePercent } from './advancedRules'

let shell: FakeShell
beforeEach(() => {
  i18n.global.locale.value = 'fr'
  notifications.splice(0)
  shell = installFakeShell()
})
afterEach(() => {
  vi.useRealTimers()
  shell.uninstall()
  document.body.innerHTML = ''
})
// Registered last so that it runs first: editors leave while the shell is still there.
autoUnmount()

const SCREEN = {
  displays: [{ id: 0, x: 0, y: 0, width: 1920, height: 1080, is_primary: true, scale_factor: 1 }],
  total_bounds: { x: 0, y: 0, width: 1920, height: 1080 },
}
const PNG = 'data:image/png;base64,iVBORw0KGgo='
const OPENED = {
  advanced_type: 'image',
  x: 0,
  y: 0,
  imageSelectionType: 'capture',
  recognitionMode: 'manual',
  matchMethod: 'exact',
  confidenceThreshold: 0.75,
}

function action(parameters: Record<string, unknown> = {}, description = ''): EditorAction {
  return { id: 'c1', type: 'conditional-click', parameters, description }
}

const toasts = () => notifications.map((n) => [n.message, n.type])

describe('MouseAdvancedEditor', () => {
  it('opens a new action as a manual image search without a description', async () => {
    const editor = await mountEditor(MouseAdvancedEditor, action({ x: 12 }, 'mine'))
    expect(editor.stored()).toEqual({ ...OPENED, x: 12 })
    expect(editor.current().description).toBe('mine')
  })

  it.each([
    [
      'text on a captured image drops the image, its source and the recognition keys',
      {
        ...OPENED,
        imageSelectionType: 'screen',
        capturedImage: { area: { x: 1, y: 2, width: 3, height: 4 }, dataUrl: PNG },
        x: 5,
        y: 6,
      },
      '.advanced-type-choice [data-value="text"]',
      { advanced_type: 'text', x: 5, y: 6 },
      'Reconnaissance de texte',
    ],
    [
      'auto drops the method and the threshold',
      { ...OPENED },
      '.recognition-mode [data-value="auto"]',
      { ...OPENED, recognitionMode: 'auto', matchMethod: undefined, confidenceThreshold: undefined },
      "Reconnaissance d'image",
    ],
    [
      'manual again restores them',
      { ...OPENED, recognitionMode: 'auto', matchMethod: undefined, confidenceThreshold: undefined },
      '.recognition-mode [data-value="manual"]',
      { ...OPENED },
      "Reconnaissance d'image",
    ],
    [
      'a file source drops a captured image',
      {
        ...OPENED,
        imageSelectionType: 'screen',
        capturedImage: { area: { x: 0, y: 0, width: 1, height: 1 }, dataUrl: PNG },
      },
      '.image-source-choice [data-value="file"]',
      { ...OPENED, imageSelectionType: 'file' },
      "Reconnaissance d'image",
    ],
    [
      'a robust method',
      { ...OPENED },
      '.match-method-choice [data-value="robust"]',
      { ...OPENED, matchMethod: 'robust' },
      "Reconnaissance d'image",
    ],
  ])('%s', async (_name, start, click, stored, description) => {
    const editor = await mountEditor(MouseAdvancedEditor, action(start))
    await editor.click(click)
    expect(editor.stored()).toEqual(JSON.parse(JSON.stringify(stored)))
    expect(editor.current().description).toBe(description)
  })

  it('renames the older snake_case keys at the next change', async () => {
    const editor = await mountEditor(
      MouseAdvancedEditor,
      action({
        advanced_type: 'image',
        x: 0,
        y: 0,
        image_selection_type: 'file',
        selected_image: { type: 'file', name: 'a.png', dataUrl: PNG },
        match_method: 'exact',
        confidence_threshold: 0.5,
        recognitionMode: 'manual',
      }),
    )
    await editor.click('.match-method-choice [data-value="flexible"]')
    expect(editor.stored()).toEqual({
      advanced_type: 'image',
      x: 0,
      y: 0,
      imageSelectionType: 'file',
      selectedImage: { type: 'file', name: 'a.png', dataUrl: PNG },
      matchMethod: 'flexible',
      confidenceThreshold: 0.5,
      recognitionMode: 'manual',
    })
  })

  it.each([
    ['1', 0.01, '1'],
    ['80', 0.8, '80'],
    ['150', 0.99, '99'],
    ['0', 0.75, '75'],
  ])('a typed confidence of %s is stored as %d and then shown as %s', async (typed, stored, shown) => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    const editor = await mountEditor(MouseAdvancedEditor, action({ ...OPENED }))
    await editor.type('.confidence-field input', typed)
    expect(editor.stored().confidenceThreshold).toBe(stored)
    vi.advanceTimersByTime(120)
    await flushPromises()
    expect((document.body.querySelector('.confidence-field input') as HTMLInputElement).value).toBe(shown)
  })

  it('an emptied confidence field stores nothing and shows the stored value again', async () => {
    const editor = await mountEditor(MouseAdvancedEditor, action({ ...OPENED, confidenceThreshold: 0.6 }))
    const before = editor.emittedCount()
    await editor.type('.confidence-field input', '  ')
    expect(editor.emittedCount()).toBe(before)
    expect((document.body.querySelector('.confidence-field input') as HTMLInputElement).value).toBe('60')
  })

  it.each([
    [0.8, 80],
    [80, 80],
    [undefined, 75],
    [0.85, 85],
  ])('a stored confidence of %s shows %i', (stored, shown) => {
    expect(confidencePercent(stored)).toBe(shown)
  })

  it('stores a captured reference image and its toast; a cancelled capture changes nothing', async () => {
    shell.handle('capture_area_with_selection', () => ({ x: 10, y: 20, width: 300, height: 200, data_url: PNG }))
    const editor = await mountEditor(MouseAdvancedEditor, action({ ...OPENED }))
    await editor.click('.image-source-choice [data-value="screen"]')
    await editor.click('.capture-button')
    await editor.click('.image-capture-modal .select-area')
    expect(editor.stored()).toEqual({
      ...OPENED,
      imageSelectionType: 'screen',
      capturedImage: { area: { x: 10, y: 20, width: 300, height: 200 }, dataUrl: PNG },
    })
    expect(toasts()).toEqual([['Zone capturée: 300x200', 'success']])
    expect(document.body.querySelector('.image-capture-modal')).toBeNull()
    expect(document.body.textContent).toContain('300×200px (10, 20)')

    shell.handle('capture_area_with_selection', () =>
      Promise.reject({ category: 'unknown', message: 'Selection cancelled' }),
    )
    const before = editor.emittedCount()
    await editor.click('.capture-button')
    await editor.click('.image-capture-modal .select-area')
    expect(editor.emittedCount()).toBe(before)
    expect(document.body.querySelector('.image-capture-modal')).toBeNull()
  })

  it('stores a search zone as an area record under the key of the search kind, and clears it', async () => {
    shell.handle('capture_area_with_selection', () => ({
      x: 5,
      y: 6,
      width: 70,
      height: 80,
      data_url: PNG,
      timestamp: 1234,
    }))
    shell.handle('get_screen_configuration', () => SCREEN)
    const editor = await mountEditor(
      MouseAdvancedEditor,
      action({ advanced_type: 'text', x: 0, y: 0, searchText: 'OK' }),
    )
    // No zone yet: the offset stays inactive.
    expect(document.body.querySelector('.position-section.disabled')).not.toBeNull()
    await editor.click('.define-zone')
    await editor.click('.ocr-capture-modal .select-area')
    expect(editor.stored().searchArea).toEqual({
      area: { x: 5, y: 6, width: 70, height: 80 },
      screenConfig: { ...SCREEN, timestamp: 1234 },
      dataUrl: PNG,
    })
    expect(editor.stored().imageSearchArea).toBeUndefined()
    expect(document.body.querySelector('.position-section.disabled')).toBeNull()
    await editor.click('.clear-zone')
    expect(editor.stored().searchArea).toBeNull()
  })

  it('keeps the text offset inactive when only an image zone exists', async () => {
    await mountEditor(
      MouseAdvancedEditor,
      action({ advanced_type: 'text', x: 0, y: 0, imageSearchArea: { x: 0, y: 0, width: 5, height: 5 } }),
    )
    expect(document.body.querySelector('.position-section.disabled')).not.toBeNull()
  })

  it('reports a screen configuration it cannot read and stores no zone', async () => {
    shell.handle('capture_area_with_selection', () => ({ x: 5, y: 6, width: 70, height: 80, data_url: PNG }))
    shell.handle('get_screen_configuration', () => Promise.reject({ category: 'unknown', message: 'no display' }))
    const editor = await mountEditor(MouseAdvancedEditor, action({ ...OPENED }))
    const before = editor.emittedCount()
    await editor.click('.define-zone')
    await editor.click('.ocr-capture-modal .select-area')
    expect(editor.emittedCount()).toBe(before)
    expect(toasts()).toEqual([['Erreur: no display', 'error']])
  })

  it('the side rules: a captured image forces the screen source, a file the file source', () => {
    const captured = applyAdvancedChange(
      { ...OPENED, selectedImage: { type: 'file', name: 'x', dataUrl: PNG } },
      'capturedImage',
      { area: { x: 0, y: 0, width: 1, height: 1 }, dataUrl: PNG },
    )
    expect(captured).toMatchObject({ imageSelectionType: 'screen', selectedImage: undefined })
    const file = applyAdvancedChange(captured, 'selectedImage', { type: 'file', name: 'x', dataUrl: PNG })
    expect(file).toMatchObject({ imageSelectionType: 'file', capturedImage: undefined })
  })
})

describe('capture dialogs', () => {
  it('the zone dialog reports a failed full-screen capture, and emits a full capture', async () => {
    shell.handle('capture_screen_area', () => Promise.reject('no screen'))
    const wrapper = mount(OcrCaptureModal, { global: { plugins: [i18n] }, attachTo: document.body })
    document.body.querySelector<HTMLElement>('.full-screen')!.click()
    await flushPromises()
    expect(wrapper.emitted('error')).toEqual([['Échec de la capture plein écran']])
    shell.handle('capture_screen_area', () => ({ x: 0, y: 0, width: 1920, height: 1080, data_url: PNG, timestamp: 9 }))
    document.body.querySelector<HTMLElement>('.full-screen')!.click()
    await flushPromises()
    expect(shell.callsOf('capture_screen_area')).toEqual([
      { parameters: { capture_type: 'full' } },
      { parameters: { capture_type: 'full' } },
    ])
    expect(wrapper.emitted('capture')).toEqual([
      [{ x: 0, y: 0, width: 1920, height: 1080, dataUrl: PNG, timestamp: 9 }],
    ])
  })

  it.each([
    ['the image dialog', ImageCaptureModal],
    ['the zone dialog', OcrCaptureModal],
  ])('%s closes on Escape, on cancel and on a click outside', async (_name, dialog) => {
    const wrapper = mount(dialog, { global: { plugins: [i18n] }, attachTo: document.body })
    await flushPromises()
    document.body
      .querySelector('.modal-panel')!
      .dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))
    document.body.querySelector<HTMLElement>('.cancel-button')!.click()
    document.body.querySelector<HTMLElement>('.modal-backdrop')!.click()
    expect(wrapper.emitted('close')).toHaveLength(3)
    expect(shell.calls.filter((c) => c.cmd.startsWith('capture_'))).toEqual([])
  })

  it('the image dialog starts by itself when asked, and runs one capture at a time', async () => {
    let answer: (v: unknown) => void = () => {}
    shell.handle('capture_area_with_selection', () => new Promise((resolve) => (answer = resolve)))
    const wrapper = mount(ImageCaptureModal, {
      global: { plugins: [i18n] },
      props: { autoStart: true },
      attachTo: document.body,
    })
    await flushPromises()
    expect(document.body.textContent).toContain('Capture en cours...')
    document.body.querySelector<HTMLElement>('.select-area')!.click()
    await flushPromises()
    expect(shell.callsOf('capture_area_with_selection')).toHaveLength(1)
    answer({ x: 1, y: 2, width: 3, height: 4, data_url: PNG })
    await flushPromises()
    expect(wrapper.emitted('capture')?.[0][0]).toMatchObject({ x: 1, y: 2, width: 3, height: 4, dataUrl: PNG })
  })
})

describe('ImageSelector', () => {
  function pick(wrapper: ReturnType<typeof mount>, file: File) {
    const input = wrapper.get('input[type="file"]').element as HTMLInputElement
    Object.defineProperty(input, 'files', { value: [file], configurable: true })
    input.dispatchEvent(new Event('change'))
  }

  it('emits a chosen picture as a file image with its notification', async () => {
    const wrapper = mount(ImageSelector, { global: { plugins: [i18n] } })
    pick(wrapper, new File([new Uint8Array([137, 80, 78, 71])], 'bouton.png', { type: 'image/png' }))
    await vi.waitFor(() => expect(wrapper.emitted('update')).toBeTruthy())
    const [image] = wrapper.emitted('update')![0] as [{ type: string; name: string; dataUrl: string }]
    expect(image).toMatchObject({ type: 'file', name: 'bouton.png' })
    expect(image.dataUrl.startsWith('data:image/png;base64,')).toBe(true)
    expect(wrapper.emitted('notification')).toEqual([['Image sélectionnée: bouton.png', 'success']])
  })

  it('refuses a file that is not a picture and emits no image', async () => {
    const wrapper = mount(ImageSelector, { global: { plugins: [i18n] } })
    pick(wrapper, new File(['hello'], 'notes.txt', { type: 'text/plain' }))
    await flushPromises()
    expect(wrapper.emitted('update')).toBeUndefined()
    expect(wrapper.emitted('notification')).toEqual([["Ce fichier n'est pas une image", 'error']])
  })
})
