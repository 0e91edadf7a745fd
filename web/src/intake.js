// Files chosen on a zone's input, or dropped on the zone or on another
// element that takes them, are given to take as an array, in their order.
export function intake(zone, take, targets = [zone]) {
  const field = zone.querySelector('input');
  field.addEventListener('change', () => {
    const files = [...field.files];
    // The same file chosen again must fire change again.
    field.value = '';
    take(files);
  });
  for (const target of targets) {
    target.addEventListener('dragover', (event) => {
      event.preventDefault();
      target.classList.add('over');
    });
    target.addEventListener('dragleave', () => target.classList.remove('over'));
    target.addEventListener('drop', (event) => {
      event.preventDefault();
      target.classList.remove('over');
      take([...event.dataTransfer.files]);
    });
  }
}
